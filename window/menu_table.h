// SPDX-License-Identifier: MIT
// The window's menus as one table: every item, its shortcuts and the command it runs; and the
// menu bar made from it.
#pragma once

#include <QKeySequence>
#include <QList>

class QMenuBar;
class Simulator;

// One row per menu item, in the menus' order; a new menu title starts a new menu and a row
// without a name is a separator. Every shortcut is a key the key map can never take (F1 to F8,
// F11, F12, Pause, or one pressed with Ctrl), so no shortcut swallows a game's key. A checkable
// item's handler hears every change of its mark, a plain one every click.
struct MenuItemRow {
    const char *menu;
    const char *name; // the object name
    const char *text;
    QList<QKeySequence> shortcuts;
    bool checkable;
    void (Simulator::*onClick)();
    void (Simulator::*onToggle)(bool);
};

const QList<MenuItemRow> &menuTable();

// Fills the bar with the table's menus and items, each connected to the window's handler.
void addMenus(QMenuBar &bar, Simulator &window);
