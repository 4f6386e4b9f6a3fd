#pragma once

class QAction;
class QMenuBar;

namespace vorlux {

// Qt keeps the shortcuts of a menu's items alive when only the menu itself is
// disabled. These helpers make a disabled menu take its items' shortcuts with
// it, without touching the items' own enabled state or shortcuts.

// Enables or disables the menu behind `menuAction` (a menu bar entry or a
// sub-menu), shortcuts of its items included.
void setMenuEnabled(QAction* menuAction, bool enabled);

// Makes the shortcut of every item in `menuBar`, at any depth, act only while
// each menu on the way to it is enabled. Idempotent.
void gateMenuShortcuts(QMenuBar* menuBar);

// True when every menu holding `action` is enabled (the item is reachable).
bool menuChainEnabled(const QAction* action);

}  // namespace vorlux
