// The menu tree and what its shortcuts do before a picture is loaded.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "support/qstring_printer.h"
#include "support/scripted_dialogs.h"
#include "windows/main_window.h"
#include "windows/menu_state.h"

namespace vorlux {

namespace {

// The window is built but not shown, which is enough for reading captions and states. ShortcutTest
// below adds the showing. As dialogs is declared first, it is destroyed after the window.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override { window = std::make_unique<MainWindow>(dialogs); }
  ScriptedDialogs dialogs;
  std::unique_ptr<MainWindow> window;
};

// The enabled column is the item's own flag and says nothing about the menu around it. The F5
// entry, for example, is enabled although the editMenu row is not, so a true here does not mean
// that the command can be reached.
struct ItemCase {
  const char* name;
  QAction* (*item)(MainWindow&);
  const char* caption;
  const char* shortcut;
  bool enabled;
  bool checkable;
  bool checked;
};

// Entries are found through functions, since the table is built before any window exists. Among
// the colour entries only index 3, dark blue, starts checked; it has to agree with the window's
// start colour.
const ItemCase kItems[] = {
    {"fileMenu", [](MainWindow& w) { return w.ui.fileMenu; }, "Soubor", "", true, false, false},
    {"openAction", [](MainWindow& w) { return w.ui.openAction; }, "Otevřit ...", "Ctrl+O", true,
     false, false},
    {"saveAsAction", [](MainWindow& w) { return w.ui.saveAsAction; }, "Uložit jako ...", "Ctrl+S",
     false, false, false},
    {"exitAction", [](MainWindow& w) { return w.ui.exitAction; }, "Konec", "Ctrl+X", true, false,
     false},
    {"editMenu", [](MainWindow& w) { return w.ui.editMenu; }, "Editace", "", false, false, false},
    {"resizeByWidthAction", [](MainWindow& w) { return w.ui.resizeByWidthAction; },
     "Nová velikost dle X", "F5", true, false, false},
    {"resizeByHeightAction", [](MainWindow& w) { return w.ui.resizeByHeightAction; },
     "Nová velikost dle Y", "F6", true, false, false},
    {"resizeBothAction", [](MainWindow& w) { return w.ui.resizeBothAction; },
     "Nová velikost dle X a Y", "F7", true, false, false},
    {"restoreAction", [](MainWindow& w) { return w.ui.restoreAction; }, "Obnovit", "Ctrl+Z", true,
     false, false},
    {"magnificationMenu", [](MainWindow& w) { return w.ui.magnificationMenu; }, "Zvětšení", "",
     false, false, false},
    {"magnificationActions0", [](MainWindow& w) { return w.ui.magnificationActions[0]; }, "100 %",
     "F1", true, false, false},
    {"magnificationActions1", [](MainWindow& w) { return w.ui.magnificationActions[1]; }, "200 %",
     "F2", true, false, false},
    {"magnificationActions2", [](MainWindow& w) { return w.ui.magnificationActions[2]; }, "400 %",
     "F3", true, false, false},
    {"colourMenu", [](MainWindow& w) { return w.ui.colourMenu; }, "Barva pozadí", "", true, false,
     false},
    {"colourActions0", [](MainWindow& w) { return w.ui.colourActions[0]; }, "Bílá", "", true, true,
     false},
    {"colourActions1", [](MainWindow& w) { return w.ui.colourActions[1]; }, "Černá", "", true, true,
     false},
    {"colourActions2", [](MainWindow& w) { return w.ui.colourActions[2]; }, "Tmavě šedá", "", true,
     true, false},
    {"colourActions3", [](MainWindow& w) { return w.ui.colourActions[3]; }, "Tmavě modrá", "", true,
     true, true},
    {"colourActions4", [](MainWindow& w) { return w.ui.colourActions[4]; }, "Tmavě zelená", "",
     true, true, false},
    {"vuzeViewerMenu", [](MainWindow& w) { return w.ui.vuzeViewerMenu; },
     "Prohlížečka heslovaných vUZE", "", false, false, false},
    {"helpMenu", [](MainWindow& w) { return w.ui.helpMenu; }, "Nápověda", "", true, false, false},
    {"usageAction", [](MainWindow& w) { return w.ui.usageAction; }, "Návod", "", true, false,
     false},
    {"aboutAction", [](MainWindow& w) { return w.ui.aboutAction; }, "O programu", "", true, false,
     false},
    {"familyMenu", [](MainWindow& w) { return w.ui.familyMenu; }, "Programy Tessaly", "", true,
     false, false},
    {"familyTextAction", [](MainWindow& w) { return w.ui.familyTextAction; }, "Text", "", true,
     false, false},
    {"sampleAction", [](MainWindow& w) { return w.ui.sampleAction; }, "Ukázka k programu Quendor",
     "", true, false, false},
};

TEST_F(MenuTest, EveryItemHasItsCaptionShortcutAndState) {
  for (const ItemCase& c : kItems) {
    SCOPED_TRACE(c.name);
    // A missing item ends the test here, before the checks below would dereference it.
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
  const MainWindowUi& u = window->ui;
  using Items = QList<QAction*>;
  EXPECT_EQ(window->menuBar()->actions(), (Items{u.fileMenu, u.editMenu, u.magnificationMenu,
                                                 u.colourMenu, u.vuzeViewerMenu, u.helpMenu}));
  // This top-level entry is a plain action without a menu behind it, so menuInAction gives null.
  // It must not be passed to itemsOf below, which dereferences that result.
  EXPECT_EQ(QMenu::menuInAction(u.vuzeViewerMenu), nullptr);

  // Reads a menu's entries in the order they are displayed. Comparing whole lists catches an extra
  // or misplaced entry as well as a missing one.
  auto itemsOf = [](QAction* menuAction) { return QMenu::menuInAction(menuAction)->actions(); };
  EXPECT_EQ(itemsOf(u.fileMenu), (Items{u.openAction, u.saveAsAction, u.exitAction}));
  EXPECT_EQ(itemsOf(u.editMenu), (Items{u.resizeByWidthAction, u.resizeByHeightAction,
                                        u.resizeBothAction, u.restoreAction}));
  EXPECT_EQ(itemsOf(u.magnificationMenu),
            Items(u.magnificationActions.begin(), u.magnificationActions.end()));
  EXPECT_EQ(itemsOf(u.colourMenu), Items(u.colourActions.begin(), u.colourActions.end()));
  EXPECT_EQ(itemsOf(u.helpMenu), (Items{u.usageAction, u.aboutAction, u.familyMenu}));
  EXPECT_EQ(itemsOf(u.familyMenu), (Items{u.familyTextAction, u.sampleAction}));
}

// Counts the item's triggers instead of running its command.
int* countTriggers(QAction* item) {
  // Null for receiver and slot removes every connection of this signal, so the window's own
  // handler stays cut off for the rest of the test and no command runs.
  QObject::disconnect(item, &QAction::triggered, nullptr, nullptr);
  // The counter lives on the heap and is freed when the item is destroyed, so the returned pointer
  // may be read only while the window exists. A second call for the same item starts a new counter
  // and leaves the earlier one standing still.
  auto* count = new int(0);
  QObject::connect(item, &QAction::triggered, item, [count] { ++*count; });
  QObject::connect(item, &QObject::destroyed, [count] { delete count; });
  return count;
}

// Qt delivers shortcuts to the active window, so these tests need the window shown and active. If
// it does not become active, the assertion in SetUp fails and the test body is not run, which
// avoids counts of 0 that would prove nothing.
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
  QAction* (*item)(MainWindow&);
  QKeyCombination key;
};

// These commands are blocked in two ways: Ctrl+S because the action itself is disabled, the others
// because the menu holding them is disabled while they keep their own enabled flag.
const KeyCase kPictureCommands[] = {
    {"Ctrl+S", [](MainWindow& w) { return w.ui.saveAsAction; }, Qt::CTRL | Qt::Key_S},
    {"F5", [](MainWindow& w) { return w.ui.resizeByWidthAction; }, QKeyCombination(Qt::Key_F5)},
    {"F6", [](MainWindow& w) { return w.ui.resizeByHeightAction; }, QKeyCombination(Qt::Key_F6)},
    {"F7", [](MainWindow& w) { return w.ui.resizeBothAction; }, QKeyCombination(Qt::Key_F7)},
    {"Ctrl+Z", [](MainWindow& w) { return w.ui.restoreAction; }, Qt::CTRL | Qt::Key_Z},
    {"F1", [](MainWindow& w) { return w.ui.magnificationActions[0]; }, QKeyCombination(Qt::Key_F1)},
    {"F2", [](MainWindow& w) { return w.ui.magnificationActions[1]; }, QKeyCombination(Qt::Key_F2)},
    {"F3", [](MainWindow& w) { return w.ui.magnificationActions[2]; }, QKeyCombination(Qt::Key_F3)},
};

// The key goes to the window and not to one control, so it takes the shortcut route. keyClick
// wants key and modifiers separately, hence the split.
void press(QWidget* window, QKeyCombination key) {
  QTest::keyClick(window, key.key(), key.keyboardModifiers());
}

TEST_F(ShortcutTest, PictureCommandsDoNothingBeforeAPicture) {
  for (const KeyCase& c : kPictureCommands) {
    SCOPED_TRACE(c.name);
    // The trigger counter is attached before the key press, so a shortcut that did get through
    // would be counted and would not start its command.
    int* count = countTriggers(c.item(*window));
    press(window.get(), c.key);
    EXPECT_EQ(*count, 0);
  }
}

// The counterpart to the test above: it shows that key presses do reach the menu in this setup, so
// the zeros there come from the disabled state.
TEST_F(ShortcutTest, OpenShortcutWorksBeforeAPicture) {
  int* count = countTriggers(window->ui.openAction);
  press(window.get(), Qt::CTRL | Qt::Key_O);
  EXPECT_EQ(*count, 1);
}

// Covers one direction and back: after the menus are enabled F5 and F2 trigger once each, and
// after the edit menu is disabled again a second F5 leaves the count at 1. Only the menus are
// switched; the items inside are not touched.
TEST_F(ShortcutTest, EnablingAMenuBringsItsShortcutsBack) {
  int* resize = countTriggers(window->ui.resizeByWidthAction);
  int* zoom = countTriggers(window->ui.magnificationActions[1]);
  setMenuEnabled(window->ui.editMenu, true);
  setMenuEnabled(window->ui.magnificationMenu, true);
  press(window.get(), QKeyCombination(Qt::Key_F5));
  press(window.get(), QKeyCombination(Qt::Key_F2));
  EXPECT_EQ(*resize, 1);
  EXPECT_EQ(*zoom, 1);
  // The items keep their own state throughout.
  EXPECT_TRUE(window->ui.resizeByWidthAction->isEnabled());

  setMenuEnabled(window->ui.editMenu, false);
  press(window.get(), QKeyCombination(Qt::Key_F5));
  EXPECT_EQ(*resize, 1);
}

// Needs no window, only a bar with an item two menus deep. Each level is disabled while the other
// is enabled, so a check that looked at just the nearest or just the outermost menu would fail one
// of the two expectations. The item's own flag stays true throughout.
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

}  // namespace vorlux
