// The main window as it stands after construction (its load has run).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <functional>
#include <vector>

#include "imaging/view/imaging_view.h"
#include "main_window/ffrm.h"
#include "qstring_printer.h"
#include "startup/app_state.h"
#include "support/scripted_dialogs.h"

namespace {

class DesignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Startup::AppFolder = QStringLiteral("/opt/Vorlux složka/");
    window = std::make_unique<FFRm>(dialogs);
  }
  ScriptedDialogs dialogs;
  std::unique_ptr<FFRm> window;
};

QString textOf(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  if (auto* frame = qobject_cast<QGroupBox*>(widget)) return frame->title();
  return QStringLiteral("<none>");
}

struct ControlCase {
  const char* name;
  std::function<QWidget*(FFRm&)> control;
  std::function<QWidget*(FFRm&)> container;  // nullptr: the client area
  QRect geometry;
  const char* text;  // nullptr: no text to check
  bool enabled;      // effective, frames included
};

QWidget* client(FFRm& w) { return w.centralWidget(); }

const ControlCase kControls[] = {
    {"Frame1(0)", [](FFRm& w) { return w.Frame1[0]; }, client, {0, 0, 425, 90}, "", false},
    {"Label2(0)",
     [](FFRm& w) { return w.Label2[0]; },
     [](FFRm& w) { return w.Frame1[0]; },
     {6, 12, 70, 15},
     "Chrominance",
     false},
    {"Label1(0)",
     [](FFRm& w) { return w.Label1[0]; },
     [](FFRm& w) { return w.Frame1[0]; },
     {106, 12, 50, 15},
     nullptr,
     false},
    {"HScroll1(0)",
     [](FFRm& w) { return w.HScroll1[0]; },
     [](FFRm& w) { return w.Frame1[0]; },
     {6, 28, 150, 14},
     nullptr,
     false},
    {"Label2(1)",
     [](FFRm& w) { return w.Label2[1]; },
     [](FFRm& w) { return w.Frame1[0]; },
     {6, 54, 70, 15},
     "Luminance",
     false},
    {"Label1(1)",
     [](FFRm& w) { return w.Label1[1]; },
     [](FFRm& w) { return w.Frame1[0]; },
     {106, 54, 50, 15},
     nullptr,
     false},
    {"HScroll1(1)",
     [](FFRm& w) { return w.HScroll1[1]; },
     [](FFRm& w) { return w.Frame1[0]; },
     {6, 70, 150, 14},
     nullptr,
     false},
    {"Label2(2)",
     [](FFRm& w) { return w.Label2[2]; },
     [](FFRm& w) { return w.Frame1[0]; },
     {170, 12, 144, 15},
     "Zdrojový obraz",
     false},
    {"Label1(2)",
     [](FFRm& w) { return w.Label1[2]; },
     [](FFRm& w) { return w.Frame1[0]; },
     {170, 27, 144, 15},
     "0",
     false},
    {"Label1(4)",
     [](FFRm& w) { return w.Label1[4]; },
     [](FFRm& w) { return w.Frame1[0]; },
     {170, 42, 144, 15},
     "",
     false},
    {"Label2(3)",
     [](FFRm& w) { return w.Label2[3]; },
     [](FFRm& w) { return w.Frame1[0]; },
     {170, 54, 144, 15},
     "Zakomprimovaný obraz",
     false},
    {"Label1(3)",
     [](FFRm& w) { return w.Label1[3]; },
     [](FFRm& w) { return w.Frame1[0]; },
     {170, 68, 144, 15},
     "0",
     false},
    {"Check1",
     [](FFRm& w) { return w.Check1; },
     [](FFRm& w) { return w.Frame1[0]; },
     {316, 11, 106, 15},
     "Škála šedé",
     false},
    {"Option1(0)",
     [](FFRm& w) { return w.Option1[0]; },
     [](FFRm& w) { return w.Frame1[0]; },
     {316, 27, 106, 15},
     "1 : 1 : 1",
     false},
    {"Option1(1)",
     [](FFRm& w) { return w.Option1[1]; },
     [](FFRm& w) { return w.Frame1[0]; },
     {316, 42, 106, 15},
     "2 : 1 : 1 horizontal",
     false},
    {"Option1(2)",
     [](FFRm& w) { return w.Option1[2]; },
     [](FFRm& w) { return w.Frame1[0]; },
     {316, 57, 106, 15},
     "4 : 1 : 1 hor.+vert.",
     false},
    {"Option1(3)",
     [](FFRm& w) { return w.Option1[3]; },
     [](FFRm& w) { return w.Frame1[0]; },
     {316, 72, 106, 15},
     "2 : 1 : 1 vertikal",
     false},
    // The filler frame's width follows the window (22 at the design size).
    {"Frame1(1)", [](FFRm& w) { return w.Frame1[1]; }, client, {425, 0, 22, 90}, "", true},
    {"Label1(5)",
     [](FFRm& w) { return w.Label1[5]; },
     [](FFRm& w) { return w.Frame1[1]; },
     {170, 42, 114, 15},
     "",
     true},
    {"Frame1(2)", [](FFRm& w) { return w.Frame1[2]; }, client, {447, 0, 285, 90}, "", false},
    {"Option2(0)",
     [](FFRm& w) { return w.Option2[0]; },
     [](FFRm& w) { return w.Frame1[2]; },
     {6, 12, 120, 15},
     "Komprimace JPG",
     false},
    {"Option2(1)",
     [](FFRm& w) { return w.Option2[1]; },
     [](FFRm& w) { return w.Frame1[2]; },
     {6, 27, 120, 15},
     "Komprimace vUZE",
     false},
    {"Check2",
     [](FFRm& w) { return w.Check2; },
     [](FFRm& w) { return w.Frame1[2]; },
     {8, 58, 140, 15},
     "Heslovat soubory *.vUZE",
     false},
    {"Label2(4)",
     [](FFRm& w) { return w.Label2[4]; },
     [](FFRm& w) { return w.Frame1[2]; },
     {160, 34, 100, 15},
     "Heslo pro *.vUZE",
     false},
    {"Text1",
     [](FFRm& w) { return w.Text1; },
     [](FFRm& w) { return w.Frame1[2]; },
     {150, 54, 120, 20},
     "",
     false},
    // The views as the load laid them out at 732 x 526.
    {"XObr(0)", [](FFRm& w) { return w.XObr[0]; }, client, {5, 95, 358, 426}, nullptr, true},
    {"XObr(1)", [](FFRm& w) { return w.XObr[1]; }, client, {368, 95, 358, 426}, nullptr, true},
};

TEST_F(DesignTest, EveryControlHasItsDesignPlaceTextAndState) {
  for (const ControlCase& c : kControls) {
    SCOPED_TRACE(c.name);
    QWidget* control = c.control(*window);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parentWidget(), c.container(*window));
    EXPECT_EQ(control->geometry(), c.geometry);
    if (c.text) {
      EXPECT_EQ(textOf(control), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(control->isEnabled(), c.enabled);
  }
}

TEST_F(DesignTest, WindowStartsEmptyAtItsDesignSize) {
  EXPECT_EQ(window->windowTitle(), QStringLiteral(" Vorlux - Optimalizace JPG a vUZE"));
  EXPECT_EQ(window->ScaleWidth(), 732);
  EXPECT_EQ(window->ScaleHeight(), 526);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(window->XObr[0]->isHidden());
  EXPECT_TRUE(window->XObr[1]->isHidden());
  EXPECT_EQ(window->BackColor(), 0x00600000u);
  EXPECT_EQ(window->centralWidget()->palette().color(QPalette::Window), QColor(0, 0, 0x60));
  EXPECT_TRUE(window->centralWidget()->autoFillBackground());
  EXPECT_TRUE(window->SourcePath.isEmpty());
  EXPECT_TRUE(window->SavePath.isEmpty());
  EXPECT_EQ(window->OpenDialogPath, Startup::AppFolder);
  EXPECT_EQ(window->SaveDialogPath, Startup::AppFolder);
}

TEST_F(DesignTest, BackColourIsReadAsBlueGreenRed) {
  window->SetBackColor(0x00204080);
  EXPECT_EQ(window->BackColor(), 0x00204080u);
  EXPECT_EQ(window->centralWidget()->palette().color(QPalette::Window), QColor(0x80, 0x40, 0x20));
  // The frames keep their own surface colour.
  EXPECT_NE(window->Frame1[0]->palette().color(QPalette::Window), QColor(0x80, 0x40, 0x20));
}

TEST_F(DesignTest, QualityBarsRunFrom1To255AndReportOnlyFinishedDrags) {
  const int startValues[] = {35, 25};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    QScrollBar* bar = window->HScroll1[i];
    EXPECT_EQ(bar->orientation(), Qt::Horizontal);
    EXPECT_EQ(bar->minimum(), 1);
    EXPECT_EQ(bar->maximum(), 255);
    EXPECT_EQ(bar->singleStep(), 1);
    EXPECT_EQ(bar->pageStep(), 10);
    EXPECT_FALSE(bar->hasTracking());
    EXPECT_EQ(bar->value(), startValues[i]);
  }
}

TEST_F(DesignTest, ArrowAndTroughClicksMoveTheBarBy1And10) {
  QScrollBar* bar = window->HScroll1[0];
  int changes = 0;
  QObject::connect(bar, &QScrollBar::valueChanged, [&] { ++changes; });
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(bar->value(), 36);
  bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(bar->value(), 26);
  EXPECT_EQ(changes, 2);
  // A drag in progress changes nothing until the thumb is released.
  bar->setSliderDown(true);
  bar->setSliderPosition(200);
  EXPECT_EQ(bar->value(), 26);
  bar->setSliderDown(false);
  EXPECT_EQ(bar->value(), 200);
  EXPECT_EQ(changes, 3);
}

// Needs the settings handler (HScroll1_Change) of the optimisation round.
TEST_F(DesignTest, ValueLabelsShowTheStartValuesWithALeadingBlank) {
  EXPECT_EQ(window->Label1[0]->text(), QStringLiteral(" 35"));
  EXPECT_EQ(window->Label1[1]->text(), QStringLiteral(" 25"));
  EXPECT_TRUE(window->Label1[0]->alignment() & Qt::AlignRight);
  EXPECT_TRUE(window->Label1[1]->alignment() & Qt::AlignRight);
}

TEST_F(DesignTest, ChoicesStartAsDesigned) {
  EXPECT_FALSE(window->Check1->isChecked());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(window->Option1[i]->isChecked(), i == 2) << i;
  EXPECT_TRUE(window->Option2[0]->isChecked());
  EXPECT_FALSE(window->Option2[1]->isChecked());
  EXPECT_FALSE(window->Check2->isChecked());
  EXPECT_TRUE(window->Text1->font().bold());
}

TEST_F(DesignTest, LabelsAreGreyWithBlackTextExceptTheHiddenPasswordCaption) {
  const QColor grey(0x80, 0x80, 0x80);
  for (QLabel* label : {window->Label1[0], window->Label1[1], window->Label1[2], window->Label1[3],
                        window->Label1[4], window->Label1[5], window->Label2[0], window->Label2[1],
                        window->Label2[2], window->Label2[3]}) {
    EXPECT_EQ(label->palette().color(QPalette::Window), grey) << label->text().toStdString();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black));
  }
  EXPECT_EQ(window->Label2[4]->palette().color(QPalette::WindowText), grey);
  EXPECT_EQ(window->Label2[4]->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
  for (QWidget* inert :
       {static_cast<QWidget*>(window->Option2[0]), static_cast<QWidget*>(window->Option2[1]),
        static_cast<QWidget*>(window->Check2)}) {
    EXPECT_EQ(inert->palette().color(QPalette::WindowText), grey);
    EXPECT_TRUE(inert->testAttribute(Qt::WA_Disabled));  // disabled in its own right
  }
}

TEST_F(DesignTest, ViewsExplainTheirScrollCoupling) {
  EXPECT_EQ(window->XObr[0]->toolTip(),
            QStringLiteral("Pokud pohybujete posuvem tohoto obrazu, kontrolní obraz se též "
                           "nastaví stejně."));
  EXPECT_EQ(window->XObr[1]->toolTip(),
            QStringLiteral("Pokud pohybujete posuvem tohoto obrazu, neovlivňuje se posuv "
                           "originálu."));
}

TEST_F(DesignTest, TabOrderFollowsTheDesign) {
  const QWidget* expected[] = {window->XObr[0],     window->XObr[1],    window->HScroll1[0],
                               window->HScroll1[1], window->Check1,     window->Option1[0],
                               window->Option1[1],  window->Option1[2], window->Option1[3]};
  // Walk the chain once round and keep the designed controls in the order met.
  std::vector<const QWidget*> met;
  const QWidget* widget = expected[0];
  for (int step = 0; step < 200 && met.size() < std::size(expected); ++step) {
    if (std::find(std::begin(expected), std::end(expected), widget) != std::end(expected) &&
        std::find(met.begin(), met.end(), widget) == met.end()) {
      met.push_back(widget);
    }
    widget = widget->nextInFocusChain();
  }
  EXPECT_EQ(met, std::vector<const QWidget*>(std::begin(expected), std::end(expected)));
}

TEST_F(DesignTest, CaptionsFitTheirControls) {
  const int indicator = window->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                        window->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (label == window->Label2[4]) continue;  // grey on grey, never readable
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
        << label->text().toStdString();
    EXPECT_LE(label->fontMetrics().height(), label->height());
  }
  for (QAbstractButton* button : window->centralWidget()->findChildren<QAbstractButton*>()) {
    EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + indicator, button->width())
        << button->text().toStdString();
  }
}

TEST_F(DesignTest, FillerLabelStaysEmptyWhateverTheWidth) {
  window->show();
  for (int width : {740, 1400, 900}) {
    window->resize(width, window->height());
    EXPECT_TRUE(window->Label1[5]->text().isEmpty());
  }
  window->close();
}

}  // namespace
