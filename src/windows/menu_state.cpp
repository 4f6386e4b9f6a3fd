/*
 * Ties menu item shortcuts to the enabled state of the menus around them. One shared event filter
 * is installed on the items, and at each shortcut it asks menuChainEnabled() for the current
 * state. Enabling a menu again therefore needs no undo step.
 */
#include "windows/menu_state.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>

namespace vorlux {

namespace {

// Swallows the shortcut of an item whose menu (or an outer menu) is disabled.
class ShortcutGate : public QObject {
 public:
  using QObject::QObject;

  static ShortcutGate* instance() {
    static ShortcutGate* gate = new ShortcutGate;  // lives for the whole run
    return gate;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Shortcut) {
      if (auto* action = qobject_cast<QAction*>(watched); action && !menuChainEnabled(action)) {
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

// Marks an action as already filtered, so repeated calls leave it alone.
constexpr char kGatedProperty[] = "vorluxShortcutGated";

void gateMenu(QMenu* menu) {
  for (QAction* action : menu->actions()) {
    if (!action->property(kGatedProperty).toBool()) {
      action->installEventFilter(ShortcutGate::instance());
      action->setProperty(kGatedProperty, true);
    }
    // Goes on into sub-menus, so deeper items are covered too.
    if (QMenu* subMenu = QMenu::menuInAction(action)) gateMenu(subMenu);
  }
}

}  // namespace

// Climbs from the action through each QMenu holding it. The action's own flag is not looked at,
// and one held by no QMenu, such as a menu bar entry, yields true.
bool menuChainEnabled(const QAction* action) {
  const auto holders = action->associatedObjects();
  for (QObject* holder : holders) {
    if (auto* menu = qobject_cast<QMenu*>(holder)) {
      const QAction* menuAction = menu->menuAction();
      if (!menuAction->isEnabled() || !menuChainEnabled(menuAction)) return false;
    }
  }
  return true;
}

void setMenuEnabled(QAction* menuAction, bool enabled) {
  if (!menuAction) return;
  menuAction->setEnabled(enabled);
  if (QMenu* menu = QMenu::menuInAction(menuAction)) gateMenu(menu);
}

void gateMenuShortcuts(QMenuBar* menuBar) {
  for (QAction* action : menuBar->actions()) {
    if (QMenu* menu = QMenu::menuInAction(action)) gateMenu(menu);
  }
}

}  // namespace vorlux
