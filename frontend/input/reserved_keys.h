// SPDX-License-Identifier: MIT
// Keys the program keeps for itself, which the key map never gives to a device input: the
// program's own shortcut keys and the modifiers its shortcuts and menus are made with.
#pragma once

#include "frontend/input/held_actions.h"

#include <algorithm>
#include <array>
#include <cstdint>

struct ReservedKey {
    std::uint16_t virtualKey;
    const char *why; // for people, completing "... cannot be taken: it ..."
};

// Add a row here with every new shortcut key of the window; the keys held for an action (Tab, `)
// are their table's (frontend/input/held_actions.h). Shortcuts made with Ctrl (Ctrl+O Open,
// Ctrl+Shift+O Reopen last game, Ctrl+Q Quit) are kept by Ctrl's rows: their letters stay free.
// Shift is left to the game: it only ever comes with a key of ours (Shift+F5, Shift+F12), and a
// plain Shift is a common game key (Shift+F7 steps back: F7's row keeps it).
inline constexpr std::array kShortcutKeys = {
    ReservedKey{0x70, "is the program's own key"},                   // F1
    ReservedKey{0x71, "is the program's own key"},                   // F2
    ReservedKey{0x72, "is the program's own key"},                   // F3
    ReservedKey{0x73, "is the program's own key"},                   // F4
    ReservedKey{0x74, "is the program's own key"},                   // F5
    ReservedKey{0x75, "is the program's own key"},                   // F6
    ReservedKey{0x76, "is the program's own key"},                   // F7
    ReservedKey{0x77, "is the program's own key"},                   // F8
    ReservedKey{0x7A, "is the program's own key"},                   // F11
    ReservedKey{0x7B, "is the program's own key"},                   // F12
    ReservedKey{0x13, "is the program's own key"},                   // Pause
    ReservedKey{0x1B, "leaves full screen and closes dialogs"},      // Escape
    ReservedKey{0x11, "is kept for the program's shortcuts"},        // Ctrl
    ReservedKey{0xA2, "is kept for the program's shortcuts"},        // left Ctrl
    ReservedKey{0xA3, "is kept for the program's shortcuts"},        // right Ctrl
    ReservedKey{0x12, "opens the menus (Alt+F, Alt+G, Alt+V, ...)"}, // Alt
    ReservedKey{0xA4, "opens the menus (Alt+F, Alt+G, Alt+V, ...)"}, // left Alt
    ReservedKey{0xA5, "opens the menus (Alt+F, Alt+G, Alt+V, ...)"}, // right Alt
    // The desktop takes the Windows (Meta) key for its own menus and shortcuts.
    ReservedKey{0x5B, "belongs to the desktop"}, // left Windows key
    ReservedKey{0x5C, "belongs to the desktop"}, // right Windows key
};

// The shortcut keys, then the held keys with what they do.
inline constexpr auto kReservedKeys = [] {
    std::array<ReservedKey, kShortcutKeys.size() + kHeldActions.size()> keys{};
    auto end = std::copy(kShortcutKeys.begin(), kShortcutKeys.end(), keys.begin());
    for (const HeldActionRow &held : kHeldActions)
        *end++ = ReservedKey{held.virtualKey, held.why};
    return keys;
}();

// The row of a reserved key, or nullptr for a key a device input may have.
constexpr const ReservedKey *reservedKey(std::uint16_t virtualKey) {
    const auto *row =
        std::find_if(kReservedKeys.begin(), kReservedKeys.end(),
                     [=](const ReservedKey &r) { return r.virtualKey == virtualKey; });
    return row == kReservedKeys.end() ? nullptr : row;
}
