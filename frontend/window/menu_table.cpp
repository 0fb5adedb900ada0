// SPDX-License-Identifier: MIT
// The rows of the window's menus, and the menus made from them.
#include "frontend/window/menu_table.h"

#include "frontend/window/simulator.h"

#include <QMenu>
#include <QMenuBar>

// Holds the window's menu items and held-key commands as tables, and builds the menu bar from the
// first. addMenus() walks the rows once, in order, and connects each item to the Simulator members
// its row names; a row with neither handler, such as a zoom item, gets no connection here.
// heldActionCommand() goes from key to action, then from action to the window's command. Both
// tables are built on first use and then kept, so references and pointers into them stay valid.
const QList<MenuItemRow> &menuTable() {
    using S = Simulator;
    static const QList<MenuItemRow> rows = {
        {"&File", "MenuFO", "&Open", {QKeySequence::Open}, false, &S::openGame, nullptr},
        // Beside Open: Ctrl+O opens, Ctrl+Shift+O opens the last game again. The recent games'
        // own menu goes in above it.
        {"&File",
         "MenuFL",
         "Reopen &last game",
         {Qt::CTRL | Qt::SHIFT | Qt::Key_O},
         false,
         &S::reopenLastGame,
         nullptr},
        {"&File", "MenuFQ", "&Quit", {Qt::CTRL | Qt::Key_Q}, false, &S::quit, nullptr},
        {"&Output", "MenuOA", "&GLOWtile", {}, true, &S::toggleDeviceOutput, nullptr},
        {"&Output", "MenuOS", "", {}, false, nullptr, nullptr},
        {"&Game", "MenuGR", "&Reload", {Qt::Key_F5}, false, &S::reloadGame, nullptr},
        {"&Game",
         "MenuGC",
         "Reload when the file &changes",
         {Qt::SHIFT | Qt::Key_F5},
         true,
         nullptr,
         &S::setReloadOnChange},
        {"&Game", nullptr, nullptr, {}, false, nullptr, nullptr},
        {"&Game", "MenuGP", "&Pause", {Qt::Key_Pause, Qt::Key_F6}, true, nullptr, &S::setPaused},
        {"&Game", "MenuGS", "&Step tick", {Qt::Key_F7}, false, &S::stepTick, nullptr},
        {"&Game", "MenuGB", "Step &back", {Qt::SHIFT | Qt::Key_F7}, false, &S::stepBack, nullptr},
        // Tab held does the same; the speeds' own menu goes in below it.
        {"&Game", "MenuGW", "Fast for&ward", {}, true, nullptr, &S::setFastForward},
        {"&Game", nullptr, nullptr, {}, false, nullptr, nullptr},
        {"&Game", "MenuGI", "Save p&icture", {Qt::Key_F12}, false, &S::savePicture, nullptr},
        {"&Game",
         "MenuGG",
         "Record &GIF",
         {Qt::SHIFT | Qt::Key_F12},
         true,
         nullptr,
         &S::setGifRecording},
        {"&Game", "MenuGN", "Record i&nputs", {Qt::Key_F8}, true, nullptr, &S::setRecordingInputs},
        {"&Game", "MenuGF", "Picture &folder…", {}, false, &S::choosePictureFolder, nullptr},
        // Between Output and Help: File, Output and Help keep their order, and Help stays
        // last, where people look for it.
        {"&Input", "MenuIK", "&Keys…", {}, false, &S::editKeys, nullptr},
        {"&View", "MenuVZ1", "Zoom &1×", {Qt::Key_F1}, true, nullptr, nullptr},
        {"&View", "MenuVZ2", "Zoom &2×", {Qt::Key_F2}, true, nullptr, nullptr},
        {"&View", "MenuVZ3", "Zoom &3×", {Qt::Key_F3}, true, nullptr, nullptr},
        {"&View", "MenuVZ4", "Zoom &4×", {Qt::Key_F4}, true, nullptr, nullptr},
        {"&View", nullptr, nullptr, {}, false, nullptr, nullptr},
        {"&View", "MenuVF", "&Full screen", {Qt::Key_F11}, true, nullptr, &S::setFullScreen},
        {"&Help", "MenuHK", "&Keys and time controls", {}, false, &S::showKeysHelp, nullptr},
        {"&Help", "MenuHD", "&Documentation", {}, false, &S::openDocumentation, nullptr},
        {"&Help", "MenuHI", "&Info", {}, false, &S::showInfo, nullptr},
    };
    return rows;
}

const QList<HeldActionCommand> &heldActionTable() {
    using S = Simulator;
    static const QList<HeldActionCommand> rows = {
        // Game/Fast forward does the same while checked.
        {HeldAction::FastForward, &S::holdFastForward},
        {HeldAction::Rewind, &S::holdRewind},
    };
    return rows;
}

const HeldActionCommand *heldActionCommand(std::uint16_t virtualKey) {
    const HeldActionRow *held = heldActionOf(virtualKey);
    if (!held)
        return nullptr;
    // Taken by reference: the address returned must be that of the table's own row, not of a copy
    // that ends with the loop.
    for (const HeldActionCommand &row : heldActionTable())
        if (row.action == held->action)
            return &row;
    return nullptr;
}

void addMenus(QMenuBar &bar, Simulator &window) {
    QMenu *menu = nullptr;
    for (const MenuItemRow &row : menuTable()) {
        const QString title = QString::fromUtf8(row.menu);
        // Only the latest menu is compared, so the rows of one menu must stand together: a "&File"
        // row after an "&Output" one would open a second File menu.
        if (!menu || menu->title() != title)
            menu = bar.addMenu(title);
        // Tested after the menu is chosen, so that the separator lands in its own row's menu; such
        // a row has no text or handlers to use below.
        if (!row.name) {
            menu->addSeparator();
            continue;
        }
        QAction *item = menu->addAction(QString::fromUtf8(row.text));
        item->setObjectName(QString::fromLatin1(row.name));
        // The first of several is the one the menu displays: Pause works like F6, and is the key
        // shown.
        item->setShortcuts(row.shortcuts);
        item->setCheckable(row.checkable);
        // triggered comes when the user activates the item, not when code sets its mark; "MenuOA"
        // is checkable yet connected here, so setChecked() on it does not call
        // toggleDeviceOutput().
        if (row.onClick)
            QObject::connect(item, &QAction::triggered, &window, row.onClick);
        // toggled comes with every change of the mark, from code too, so setting the mark also
        // runs the handler.
        if (row.onToggle)
            QObject::connect(item, &QAction::toggled, &window, row.onToggle);
    }
}
