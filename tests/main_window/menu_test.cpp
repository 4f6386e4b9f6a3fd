// The menu tree and what its shortcuts do before a picture is loaded.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "main_window/ffrm.h"
#include "main_window/menu_state.h"
#include "qstring_printer.h"
#include "support/scripted_dialogs.h"

namespace {

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override { window = std::make_unique<FFRm>(dialogs); }
  ScriptedDialogs dialogs;
  std::unique_ptr<FFRm> window;
};

struct ItemCase {
  const char* name;
  QAction* (*item)(FFRm&);
  const char* caption;
  const char* shortcut;
  bool enabled;
  bool checkable;
  bool checked;
};

const ItemCase kItems[] = {
    {"ZZA(0)", [](FFRm& w) { return w.ZZA[0]; }, "Soubor", "", true, false, false},
    {"ZZB(0)", [](FFRm& w) { return w.ZZB[0]; }, "Otevřit ...", "Ctrl+O", true, false, false},
    {"ZZB(1)", [](FFRm& w) { return w.ZZB[1]; }, "Uložit jako ...", "Ctrl+S", false, false, false},
    {"ZZB(2)", [](FFRm& w) { return w.ZZB[2]; }, "Konec", "Ctrl+X", true, false, false},
    {"ZZA(1)", [](FFRm& w) { return w.ZZA[1]; }, "Editace", "", false, false, false},
    {"ZZC(0)", [](FFRm& w) { return w.ZZC[0]; }, "Nová velikost dle X", "F5", true, false, false},
    {"ZZC(1)", [](FFRm& w) { return w.ZZC[1]; }, "Nová velikost dle Y", "F6", true, false, false},
    {"ZZC(2)", [](FFRm& w) { return w.ZZC[2]; }, "Nová velikost dle X a Y", "F7", true, false,
     false},
    {"ZZC(3)", [](FFRm& w) { return w.ZZC[3]; }, "Obnovit", "Ctrl+Z", true, false, false},
    {"ZZA(2)", [](FFRm& w) { return w.ZZA[2]; }, "Zvětšení", "", false, false, false},
    {"ZZD(0)", [](FFRm& w) { return w.ZZD[0]; }, "100 %", "F1", true, false, false},
    {"ZZD(1)", [](FFRm& w) { return w.ZZD[1]; }, "200 %", "F2", true, false, false},
    {"ZZD(2)", [](FFRm& w) { return w.ZZD[2]; }, "400 %", "F3", true, false, false},
    {"ZZA(3)", [](FFRm& w) { return w.ZZA[3]; }, "Barva pozadí", "", true, false, false},
    {"ZZF(0)", [](FFRm& w) { return w.ZZF[0]; }, "Bílá", "", true, true, false},
    {"ZZF(1)", [](FFRm& w) { return w.ZZF[1]; }, "Černá", "", true, true, false},
    {"ZZF(2)", [](FFRm& w) { return w.ZZF[2]; }, "Tmavě šedá", "", true, true, false},
    {"ZZF(3)", [](FFRm& w) { return w.ZZF[3]; }, "Tmavě modrá", "", true, true, true},
    {"ZZF(4)", [](FFRm& w) { return w.ZZF[4]; }, "Tmavě zelená", "", true, true, false},
    {"ZZA(4)", [](FFRm& w) { return w.ZZA[4]; }, "Prohlížečka heslovaných vUZE", "", false, false,
     false},
    {"ZZA(5)", [](FFRm& w) { return w.ZZA[5]; }, "Nápověda", "", true, false, false},
    {"ZZE(0)", [](FFRm& w) { return w.ZZE[0]; }, "Návod", "", true, false, false},
    {"ZZE(1)", [](FFRm& w) { return w.ZZE[1]; }, "O programu", "", true, false, false},
    {"ZZE(2)", [](FFRm& w) { return w.ZZE[2]; }, "Programy Tessaly", "", true, false, false},
    {"ZZG(0)", [](FFRm& w) { return w.ZZG[0]; }, "Text", "", true, false, false},
    {"ZZG(1)", [](FFRm& w) { return w.ZZG[1]; }, "Ukázka k programu Quendor", "", true, false,
     false},
};

TEST_F(MenuTest, EveryItemHasItsCaptionShortcutAndState) {
  for (const ItemCase& c : kItems) {
    SCOPED_TRACE(c.name);
    QAction* item = c.item(*window);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QString::fromUtf8(c.caption));
    EXPECT_EQ(item->shortcut(), QKeySequence(QString::fromLatin1(c.shortcut)));
    EXPECT_EQ(item->isEnabled(), c.enabled);
    EXPECT_EQ(item->isCheckable(), c.checkable);
    EXPECT_EQ(item->isChecked(), c.checked);
    EXPECT_TRUE(item->isVisible());
    EXPECT_FALSE(item->isSeparator());
  }
}

TEST_F(MenuTest, TreeHasSixTopLevelEntriesInOrder) {
  const QList<QAction*> topLevel = window->menuBar()->actions();
  ASSERT_EQ(topLevel.size(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(topLevel[i], window->ZZA[i]) << i;
  EXPECT_EQ(QMenu::menuInAction(window->ZZA[4]), nullptr);

  auto itemsOf = [](QAction* menuAction) { return QMenu::menuInAction(menuAction)->actions(); };
  EXPECT_EQ(itemsOf(window->ZZA[0]), QList<QAction*>(window->ZZB.begin(), window->ZZB.end()));
  EXPECT_EQ(itemsOf(window->ZZA[1]), QList<QAction*>(window->ZZC.begin(), window->ZZC.end()));
  EXPECT_EQ(itemsOf(window->ZZA[2]), QList<QAction*>(window->ZZD.begin(), window->ZZD.end()));
  EXPECT_EQ(itemsOf(window->ZZA[3]), QList<QAction*>(window->ZZF.begin(), window->ZZF.end()));
  EXPECT_EQ(itemsOf(window->ZZA[5]), QList<QAction*>(window->ZZE.begin(), window->ZZE.end()));
  EXPECT_EQ(itemsOf(window->ZZE[2]), QList<QAction*>(window->ZZG.begin(), window->ZZG.end()));
}

// Counts the item's triggers instead of running its command.
int* countTriggers(QAction* item) {
  QObject::disconnect(item, &QAction::triggered, nullptr, nullptr);
  auto* count = new int(0);
  QObject::connect(item, &QAction::triggered, item, [count] { ++*count; });
  QObject::connect(item, &QObject::destroyed, [count] { delete count; });
  return count;
}

class ShortcutTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  void TearDown() override { window->close(); }
};

struct KeyCase {
  const char* name;
  QAction* (*item)(FFRm&);
  QKeyCombination key;
};

const KeyCase kPictureCommands[] = {
    {"Ctrl+S", [](FFRm& w) { return w.ZZB[1]; }, Qt::CTRL | Qt::Key_S},
    {"F5", [](FFRm& w) { return w.ZZC[0]; }, QKeyCombination(Qt::Key_F5)},
    {"F6", [](FFRm& w) { return w.ZZC[1]; }, QKeyCombination(Qt::Key_F6)},
    {"F7", [](FFRm& w) { return w.ZZC[2]; }, QKeyCombination(Qt::Key_F7)},
    {"Ctrl+Z", [](FFRm& w) { return w.ZZC[3]; }, Qt::CTRL | Qt::Key_Z},
    {"F1", [](FFRm& w) { return w.ZZD[0]; }, QKeyCombination(Qt::Key_F1)},
    {"F2", [](FFRm& w) { return w.ZZD[1]; }, QKeyCombination(Qt::Key_F2)},
    {"F3", [](FFRm& w) { return w.ZZD[2]; }, QKeyCombination(Qt::Key_F3)},
};

void press(QWidget* window, QKeyCombination key) {
  QTest::keyClick(window, key.key(), key.keyboardModifiers());
}

TEST_F(ShortcutTest, PictureCommandsDoNothingBeforeAPicture) {
  for (const KeyCase& c : kPictureCommands) {
    SCOPED_TRACE(c.name);
    int* count = countTriggers(c.item(*window));
    press(window.get(), c.key);
    EXPECT_EQ(*count, 0);
  }
}

TEST_F(ShortcutTest, OpenShortcutWorksBeforeAPicture) {
  int* count = countTriggers(window->ZZB[0]);
  press(window.get(), Qt::CTRL | Qt::Key_O);
  EXPECT_EQ(*count, 1);
}

TEST_F(ShortcutTest, EnablingAMenuBringsItsShortcutsBack) {
  int* resize = countTriggers(window->ZZC[0]);
  int* zoom = countTriggers(window->ZZD[1]);
  setMenuEnabled(window->ZZA[1], true);
  setMenuEnabled(window->ZZA[2], true);
  press(window.get(), QKeyCombination(Qt::Key_F5));
  press(window.get(), QKeyCombination(Qt::Key_F2));
  EXPECT_EQ(*resize, 1);
  EXPECT_EQ(*zoom, 1);
  // The items keep their own state throughout.
  EXPECT_TRUE(window->ZZC[0]->isEnabled());

  setMenuEnabled(window->ZZA[1], false);
  press(window.get(), QKeyCombination(Qt::Key_F5));
  EXPECT_EQ(*resize, 1);
}

TEST(MenuState, ChainFollowsNestedMenus) {
  QMenuBar bar;
  QMenu* outer = bar.addMenu(QStringLiteral("outer"));
  QMenu* inner = outer->addMenu(QStringLiteral("inner"));
  QAction* item = inner->addAction(QStringLiteral("item"));
  EXPECT_TRUE(menuChainEnabled(item));
  setMenuEnabled(outer->menuAction(), false);
  EXPECT_FALSE(menuChainEnabled(item));
  setMenuEnabled(outer->menuAction(), true);
  setMenuEnabled(inner->menuAction(), false);
  EXPECT_FALSE(menuChainEnabled(item));
  EXPECT_TRUE(item->isEnabled());
}

}  // namespace
