// SPDX-License-Identifier: MIT
// The actions that last while their key is held (Tab fast-forwards, ` rewinds), one row each:
// the window's menu table gives each its command, and the key map never takes their keys.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

enum class HeldAction { FastForward, Rewind };

struct HeldActionRow {
    HeldAction action;
    std::uint16_t virtualKey;
    const char *why; // for people, completing "... cannot be taken: it ..."
};

inline constexpr std::array kHeldActions = {
    HeldActionRow{HeldAction::FastForward, 0x09, "fast-forwards the game while held"}, // Tab
    HeldActionRow{HeldAction::Rewind, 0xC0, "rewinds the game while held"}, // ` (left of 1)
};

// The row of the action this key does while held, or nullptr for every other key.
constexpr const HeldActionRow *heldActionOf(std::uint16_t virtualKey) {
    const auto *row =
        std::find_if(kHeldActions.begin(), kHeldActions.end(),
                     [=](const HeldActionRow &r) { return r.virtualKey == virtualKey; });
    return row == kHeldActions.end() ? nullptr : row;
}
