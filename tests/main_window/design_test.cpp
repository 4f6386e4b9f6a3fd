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

#include "app/main_controller.h"
#include "support/qstring_printer.h"
#include "support/scripted_dialogs.h"
#include "view/picture_view.h"
#include "windows/main_window.h"

namespace vorlux {

namespace {

// Each test gets a newly built window that talks to ScriptedDialogs instead of real dialogs. The
// dialogs member is declared before the window because members are destroyed in reverse order, so
// it is still alive while the window is being torn down.
class DesignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainWindowContext context;
    // The folder has a blank and a non-ASCII letter on purpose. WindowStartsEmptyAtItsDesignSize
    // expects it back unchanged, trailing slash included, as the start folder of both file
    // dialogs.
    context.appFolder = QStringLiteral("/opt/Vorlux složka/");
    window = std::make_unique<MainWindow>(dialogs, context);
  }
  ScriptedDialogs dialogs;
  std::unique_ptr<MainWindow> window;
};

// Tries the text-bearing classes in turn and falls back to the tooltip, which is how the two views
// in kTexts are compared. The failure messages below use it too, so a control without text, such
// as a scroll bar, is named by its tooltip there. The widget must not be null, because the
// fallback dereferences it.
QString textOf(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  if (auto* frame = qobject_cast<QGroupBox*>(widget)) return frame->title();
  return widget->toolTip();
}

// One row of the text table. The control is given as a function because the table exists before
// any window does; a lambda without captures converts to this plain pointer and is called later
// with the window of the running test.
struct TextCase {
  const char* name;
  QWidget* (*control)(MainWindow&);
  const char* text;  // for the views: the tooltip
};

// Every text the window shows at start, exactly.
const TextCase kTexts[] = {
    {"settingsFrame", [](MainWindow& w) -> QWidget* { return w.ui.settingsFrame; }, ""},
    {"chrominanceCaption", [](MainWindow& w) -> QWidget* { return w.ui.chrominanceCaption; },
     "Chrominance"},
    {"chrominanceValue", [](MainWindow& w) -> QWidget* { return w.ui.chrominanceValue; }, " 35"},
    {"luminanceCaption", [](MainWindow& w) -> QWidget* { return w.ui.luminanceCaption; },
     "Luminance"},
    {"luminanceValue", [](MainWindow& w) -> QWidget* { return w.ui.luminanceValue; }, " 25"},
    {"sourceCaption", [](MainWindow& w) -> QWidget* { return w.ui.sourceCaption; },
     "Zdrojový obraz"},
    {"sourceSizeLabel", [](MainWindow& w) -> QWidget* { return w.ui.sourceSizeLabel; }, "0"},
    {"fileSizeLabel", [](MainWindow& w) -> QWidget* { return w.ui.fileSizeLabel; }, ""},
    {"compressedCaption", [](MainWindow& w) -> QWidget* { return w.ui.compressedCaption; },
     "Zakomprimovaný obraz"},
    {"compressedSizeLabel", [](MainWindow& w) -> QWidget* { return w.ui.compressedSizeLabel; },
     "0"},
    {"grayscaleBox", [](MainWindow& w) -> QWidget* { return w.ui.grayscaleBox; }, "Škála šedé"},
    {"subsampling 0", [](MainWindow& w) -> QWidget* { return w.ui.subsamplingOptions[0]; },
     "1 : 1 : 1"},
    {"subsampling 1", [](MainWindow& w) -> QWidget* { return w.ui.subsamplingOptions[1]; },
     "2 : 1 : 1 horizontal"},
    {"subsampling 2", [](MainWindow& w) -> QWidget* { return w.ui.subsamplingOptions[2]; },
     "4 : 1 : 1 hor.+vert."},
    {"subsampling 3", [](MainWindow& w) -> QWidget* { return w.ui.subsamplingOptions[3]; },
     "2 : 1 : 1 vertikal"},
    {"fillerFrame", [](MainWindow& w) -> QWidget* { return w.ui.fillerFrame; }, ""},
    {"fillerLabel", [](MainWindow& w) -> QWidget* { return w.ui.fillerLabel; }, ""},
    {"vuzeFrame", [](MainWindow& w) -> QWidget* { return w.ui.vuzeFrame; }, ""},
    {"jpegModeOption", [](MainWindow& w) -> QWidget* { return w.ui.jpegModeOption; },
     "Komprimace JPG"},
    {"vuzeModeOption", [](MainWindow& w) -> QWidget* { return w.ui.vuzeModeOption; },
     "Komprimace vUZE"},
    {"passwordFilesBox", [](MainWindow& w) -> QWidget* { return w.ui.passwordFilesBox; },
     "Heslovat soubory *.vUZE"},
    {"passwordCaption", [](MainWindow& w) -> QWidget* { return w.ui.passwordCaption; },
     "Heslo pro *.vUZE"},
    {"passwordEdit", [](MainWindow& w) -> QWidget* { return w.ui.passwordEdit; }, ""},
    {"sourceView", [](MainWindow& w) -> QWidget* { return w.ui.sourceView; },
     "Pokud pohybujete posuvem tohoto obrazu, kontrolní obraz se též nastaví stejně."},
    {"previewView", [](MainWindow& w) -> QWidget* { return w.ui.previewView; },
     "Pokud pohybujete posuvem tohoto obrazu, neovlivňuje se posuv originálu."},
};

// The comparison is exact, so the leading blank of " 35" counts. The table holds UTF-8 bytes and
// must be decoded as such, or captions like "Škála šedé" would never match. The trace puts the
// row's name into a failure message, since all rows share one expectation.
TEST_F(DesignTest, EveryControlShowsItsText) {
  for (const TextCase& c : kTexts) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(textOf(c.control(*window)), QString::fromUtf8(c.text));
  }
}

// The controls of each frame, and the frames and views of the client area.
std::vector<QWidget*> controlsIn(QWidget* container) {
  // Only direct children are taken, because geometry() is measured from the parent. A grandchild's
  // rectangle would be in another coordinate system and could not be compared with the rest.
  std::vector<QWidget*> controls;
  for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    controls.push_back(child);
  }
  return controls;
}

// The three frames form a strip along the top of the client area, rows 0 to 89. The containment
// checks below rely on that strip and on each frame being a direct child of the central widget.
TEST_F(DesignTest, ControlsLieInsideTheirFrames) {
  for (QGroupBox* frame :
       {window->ui.settingsFrame, window->ui.fillerFrame, window->ui.vuzeFrame}) {
    EXPECT_EQ(frame->parentWidget(), window->centralWidget());
    EXPECT_EQ(frame->y(), 0);
    EXPECT_EQ(frame->height(), 90);
  }
  // The filler label lies beyond its narrow frame's edge by design and shows nothing.
  for (QGroupBox* frame : {window->ui.settingsFrame, window->ui.vuzeFrame}) {
    // A control's geometry() counts from the frame's corner and the frame's rect() starts at 0,0,
    // so the two can be compared without mapping coordinates.
    for (QWidget* control : controlsIn(frame)) {
      EXPECT_TRUE(frame->rect().contains(control->geometry()))
          << textOf(control).toStdString() << " sticks out of its frame";
    }
  }
  const QRect client = window->centralWidget()->rect();
  for (QWidget* view : {static_cast<QWidget*>(window->ui.sourceView),
                        static_cast<QWidget*>(window->ui.previewView)}) {
    EXPECT_TRUE(client.contains(view->geometry()));
    // With a strip 90 pixels high and a gap of 5, a view may start at y = 95 or lower down; 94
    // would fail.
    EXPECT_GE(view->y(), 90 + 5) << "below the frame strip";
  }
}

TEST_F(DesignTest, ControlsDoNotOverlap) {
  // The size labels are stacked a few pixels into each other by design; their
  // texts stay clear of each other.
  const std::vector<std::pair<QWidget*, QWidget*>> stacked = {
      {window->ui.fileSizeLabel, window->ui.compressedCaption},
      {window->ui.compressedCaption, window->ui.compressedSizeLabel}};
  // Looks for the pair in both orders, because the loops below meet the controls in child order,
  // which need not be the order they are listed in above.
  const auto designedStack = [&](QWidget* a, QWidget* b) {
    for (const auto& [first, second] : stacked) {
      if ((a == first && b == second) || (a == second && b == first)) return true;
    }
    return false;
  };
  // The central widget is checked as a container too. Its direct children include the frames and
  // the views, so this round compares the frames with each other and with the views.
  for (QWidget* container :
       {static_cast<QWidget*>(window->ui.settingsFrame),
        static_cast<QWidget*>(window->ui.vuzeFrame), window->centralWidget()}) {
    const std::vector<QWidget*> controls = controlsIn(container);
    for (size_t i = 0; i < controls.size(); ++i) {
      // Starting at i + 1 visits each pair once and never compares a control with itself. Four
      // controls give six comparisons.
      for (size_t j = i + 1; j < controls.size(); ++j) {
        if (designedStack(controls[i], controls[j])) continue;
        // Edges may touch. A control at x = 0 with width 10 covers columns 0 to 9, so a neighbour
        // starting at 10 does not intersect it, while one starting at 9 does.
        EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
            << textOf(controls[i]).toStdString() << " / " << textOf(controls[j]).toStdString();
      }
    }
  }
}

// Disabling a frame also disables the controls inside it, so checking the two frames is enough to
// show that the settings cannot be used before a picture is loaded.
TEST_F(DesignTest, ControlsAreUsableOnlyWhereDesigned) {
  EXPECT_FALSE(window->ui.settingsFrame->isEnabled());
  EXPECT_TRUE(window->ui.fillerFrame->isEnabled());
  EXPECT_FALSE(window->ui.vuzeFrame->isEnabled());
  EXPECT_TRUE(window->ui.sourceView->isEnabled());
  EXPECT_TRUE(window->ui.previewView->isEnabled());
}

TEST_F(DesignTest, WindowStartsEmptyAtItsDesignSize) {
  EXPECT_EQ(window->windowTitle(), QStringLiteral(" Vorlux - Optimalizace JPG a vUZE"));
  EXPECT_EQ(window->clientWidth(), 732);
  EXPECT_EQ(window->clientHeight(), 526);
  EXPECT_FALSE(window->isVisible());
  // Before the window is shown no child is visible, so isVisible() would prove nothing here.
  // isHidden() is true only when the view itself was hidden, which means showing the window will
  // not bring it up.
  EXPECT_TRUE(window->ui.sourceView->isHidden());
  EXPECT_TRUE(window->ui.previewView->isHidden());
  // The colour number holds blue in bits 16 to 23, green in bits 8 to 15 and red in the lowest
  // byte. 0x00600000 therefore has blue 0x60 and nothing else, and must arrive in the palette as
  // QColor(0, 0, 0x60). Read the other way round it would be a dark red.
  EXPECT_EQ(window->backColour(), 0x00600000u);
  EXPECT_EQ(window->centralWidget()->palette().color(QPalette::Window), QColor(0, 0, 0x60));
  // A child widget does not paint its palette's window colour unless this is set, so without it
  // the colour checked above would never reach the screen.
  EXPECT_TRUE(window->centralWidget()->autoFillBackground());
  EXPECT_TRUE(window->controller().session().paths.source.isEmpty());
  EXPECT_TRUE(window->controller().session().paths.save.isEmpty());
  EXPECT_EQ(window->controller().session().paths.openDialog, QStringLiteral("/opt/Vorlux složka/"));
  EXPECT_EQ(window->controller().session().paths.saveDialog, QStringLiteral("/opt/Vorlux složka/"));
}

TEST_F(DesignTest, BackColourIsReadAsBlueGreenRed) {
  // The index follows the entries of the colour menu, where 2 is the dark grey and 4 the dark
  // green one. The choice must change both the stored number and the palette that paints the
  // client area.
  window->chooseBackground(2);
  EXPECT_EQ(window->backColour(), 0x00404040u);
  EXPECT_EQ(window->centralWidget()->palette().color(QPalette::Window), QColor(0x40, 0x40, 0x40));
  window->chooseBackground(4);
  EXPECT_EQ(window->centralWidget()->palette().color(QPalette::Window), QColor(0, 0x40, 0));
  // The frames keep their own surface colour.
  EXPECT_NE(window->ui.settingsFrame->palette().color(QPalette::Window), QColor(0, 0x40, 0));
}

TEST_F(DesignTest, QualityBarsRunFrom1To255AndReportOnlyFinishedDrags) {
  // Both arrays run in step: 35 belongs to the chrominance bar and 25 to the luminance bar. The
  // value labels show the same numbers, so changing a start value means changing the label
  // expectations as well.
  const int startValues[] = {35, 25};
  QScrollBar* const bars[] = {window->ui.chrominanceBar, window->ui.luminanceBar};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    QScrollBar* bar = bars[i];
    EXPECT_EQ(bar->orientation(), Qt::Horizontal);
    EXPECT_EQ(bar->minimum(), 1);
    EXPECT_EQ(bar->maximum(), 255);
    EXPECT_EQ(bar->singleStep(), 1);
    EXPECT_EQ(bar->pageStep(), 10);
    // With tracking off, moving the thumb leaves value() alone and valueChanged is sent once the
    // thumb is released. The next test plays such a drag through.
    EXPECT_FALSE(bar->hasTracking());
    EXPECT_EQ(bar->value(), startValues[i]);
  }
}

// The expected values are a chain from the start value 35: one single step up gives 36, one page
// step of 10 down gives 26. Each action sends one change, hence a count of 2 before the drag
// begins.
TEST_F(DesignTest, ArrowAndTroughClicksMoveTheBarBy1And10) {
  QScrollBar* bar = window->ui.chrominanceBar;
  int changes = 0;
  QObject::connect(bar, &QScrollBar::valueChanged, [&] { ++changes; });
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(bar->value(), 36);
  bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(bar->value(), 26);
  EXPECT_EQ(changes, 2);
  // A drag in progress changes nothing until the thumb is released.
  bar->setSliderDown(true);
  // While the slider counts as held down, this moves only the thumb to 200 and value() stays at
  // 26. Releasing it carries the position over into the value, so the whole drag adds a single
  // change and the count ends at 3.
  bar->setSliderPosition(200);
  EXPECT_EQ(bar->value(), 26);
  bar->setSliderDown(false);
  EXPECT_EQ(bar->value(), 200);
  EXPECT_EQ(changes, 3);
}

TEST_F(DesignTest, ValueLabelsShowTheStartValuesWithALeadingBlank) {
  EXPECT_EQ(window->ui.chrominanceValue->text(), QStringLiteral(" 35"));
  EXPECT_EQ(window->ui.luminanceValue->text(), QStringLiteral(" 25"));
  // Masking with AlignRight looks at that one flag and leaves the vertical alignment open.
  EXPECT_TRUE(window->ui.chrominanceValue->alignment() & Qt::AlignRight);
  EXPECT_TRUE(window->ui.luminanceValue->alignment() & Qt::AlignRight);
}

TEST_F(DesignTest, ChoicesStartAsDesigned) {
  EXPECT_FALSE(window->ui.grayscaleBox->isChecked());
  // Exactly one subsampling option is on at start, index 2, which is the "4 : 1 : 1 hor.+vert."
  // entry of kTexts. The streamed index tells which option failed.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(window->ui.subsamplingOptions[i]->isChecked(), i == 2) << i;
  EXPECT_TRUE(window->ui.jpegModeOption->isChecked());
  EXPECT_FALSE(window->ui.vuzeModeOption->isChecked());
  EXPECT_FALSE(window->ui.passwordFilesBox->isChecked());
  EXPECT_TRUE(window->ui.passwordEdit->font().bold());
}

TEST_F(DesignTest, LabelsAreGreyWithBlackTextExceptTheHiddenPasswordCaption) {
  const QColor grey(0x80, 0x80, 0x80);
  // The labels are listed by hand because passwordCaption must stay out: it has the same grey as
  // its text colour and is checked separately below.
  for (QLabel* label :
       {window->ui.chrominanceValue, window->ui.luminanceValue, window->ui.sourceSizeLabel,
        window->ui.compressedSizeLabel, window->ui.fileSizeLabel, window->ui.fillerLabel,
        window->ui.chrominanceCaption, window->ui.luminanceCaption, window->ui.sourceCaption,
        window->ui.compressedCaption}) {
    EXPECT_EQ(label->palette().color(QPalette::Window), grey) << label->text().toStdString();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black));
  }
  EXPECT_EQ(window->ui.passwordCaption->palette().color(QPalette::WindowText), grey);
  EXPECT_EQ(window->ui.passwordCaption->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
  for (QWidget* inert : {static_cast<QWidget*>(window->ui.jpegModeOption),
                         static_cast<QWidget*>(window->ui.vuzeModeOption),
                         static_cast<QWidget*>(window->ui.passwordFilesBox)}) {
    EXPECT_EQ(inert->palette().color(QPalette::WindowText), grey);
    EXPECT_TRUE(inert->testAttribute(Qt::WA_Disabled));  // disabled in its own right
  }
}

TEST_F(DesignTest, TabOrderFollowsTheDesign) {
  // This order is the contract. Adding a control to the tab sequence means adding it here at its
  // place, or the walk below will pass over it unnoticed.
  const QWidget* expected[] = {window->ui.sourceView,
                               window->ui.previewView,
                               window->ui.chrominanceBar,
                               window->ui.luminanceBar,
                               window->ui.grayscaleBox,
                               window->ui.subsamplingOptions[0],
                               window->ui.subsamplingOptions[1],
                               window->ui.subsamplingOptions[2],
                               window->ui.subsamplingOptions[3]};
  // Walk the chain once round and keep the designed controls in the order met.
  std::vector<const QWidget*> met;
  const QWidget* widget = expected[0];
  // The focus chain is a ring through all widgets of the window, including ones nobody designed a
  // place for, so only the expected ones are kept. The loop ends when all have been met; the limit
  // of 200 steps stops it if one of them is not in the ring.
  for (int step = 0; step < 200 && met.size() < std::size(expected); ++step) {
    // The second search keeps a widget from being recorded twice if the walk comes round to it
    // again before the others are found.
    if (std::find(std::begin(expected), std::end(expected), widget) != std::end(expected) &&
        std::find(met.begin(), met.end(), widget) == met.end()) {
      met.push_back(widget);
    }
    widget = widget->nextInFocusChain();
  }
  EXPECT_EQ(met, std::vector<const QWidget*>(std::begin(expected), std::end(expected)));
}

TEST_F(DesignTest, CaptionsUseTheCondensedFont) {
  // QFontInfo reports the font that was really picked after matching. Asking the QFont itself
  // would return the requested family even on a machine where it is not installed.
  const QFontInfo font(window->centralWidget()->font());
  EXPECT_EQ(font.family(), QStringLiteral("DejaVu Sans Condensed"))
      << "the font DejaVu Sans Condensed (Debian package fonts-dejavu-extra) is not installed; "
         "without it the captions do not fit";
}

TEST_F(DesignTest, CaptionsFitTheirControls) {
  // Space a button loses to its indicator, taken from the running style. The radio button measures
  // serve for check boxes too. With an indicator of 13 and a spacing of 6, for example, a text 100
  // pixels wide needs a button of at least 119.
  const int indicator = window->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                        window->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
  // The search goes through all levels, so a label added to any frame later is measured here
  // without being listed.
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (label == window->ui.passwordCaption) continue;  // grey on grey, never readable
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
        << label->text().toStdString();
    EXPECT_LE(label->fontMetrics().height(), label->height());
  }
  // Starting at the central widget keeps the search to the client area, away from the button Qt
  // creates inside the menu bar.
  for (QAbstractButton* button : window->centralWidget()->findChildren<QAbstractButton*>()) {
    EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + indicator, button->width())
        << button->text().toStdString();
  }
}

TEST_F(DesignTest, FillerLabelStaysEmptyWhateverTheWidth) {
  window->show();
  // The widths go up from near the design width, far beyond it and back down, so both growing and
  // shrinking are covered. The window has to be shown first, because a hidden widget gets its
  // resize event only when it is shown.
  for (int width : {740, 1400, 900}) {
    window->resize(width, window->height());
    EXPECT_TRUE(window->ui.fillerLabel->text().isEmpty());
  }
  window->close();
}

}  // namespace

}  // namespace vorlux
