// SPDX-License-Identifier: MIT
// The window's menus as one table: every item, its shortcuts and the command it runs, and the
// actions that last while their key is held; the menu bar made from it.
#pragma once

#include "frontend/input/held_actions.h"

#include <QKeySequence>
#include <QList>

#include <cstdint>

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

// One row per held action (Tab fast-forwards, ` rewinds, while held): its key and why the key
// map cannot take it are the action's row (frontend/input/held_actions.h); the window's command
// hears the key pressed (true) and let go (false). Such keys are no shortcuts: a shortcut hears no
// release.
struct HeldActionCommand {
    HeldAction action;
    void (Simulator::*onHold)(bool held);
};

const QList<HeldActionCommand> &heldActionTable();
// The command of the action this key does while held, or nullptr for every other key.
const HeldActionCommand *heldActionCommand(std::uint16_t virtualKey);

// Fills the bar with the table's menus and items, each connected to the window's handler.
void addMenus(QMenuBar &bar, Simulator &window);
