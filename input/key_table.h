// SPDX-License-Identifier: MIT
// Which PC key stands in for which device button or SNES pad button, and how to find a key's row.
#pragma once

#include <array>
#include <cstdint>

enum class KeyTarget : std::uint8_t { Buttons, FirstPad, SecondPad };

struct KeyBinding {
    const char *key;          // name of the PC key, for people
    std::uint16_t virtualKey; // Windows virtual-key code: the only identity a key has here
    KeyTarget target;         // the state field the key belongs to
    std::uint8_t indicator;   // index of the key's on-screen indicator within its target
    std::uint16_t mask;       // bit of the key within its target's state field
};

// Pad masks run from the top bit down in the order a SNES pad reports its buttons, B first.
inline constexpr std::array<KeyBinding, 32> kKeyTable = {{
    {"1", 0x31, KeyTarget::Buttons, 0, 0x01},
    {"2", 0x32, KeyTarget::Buttons, 1, 0x02},
    {"3", 0x33, KeyTarget::Buttons, 2, 0x04},
    {"4", 0x34, KeyTarget::Buttons, 3, 0x08},
    {"5", 0x35, KeyTarget::Buttons, 4, 0x10},
    {"6", 0x36, KeyTarget::Buttons, 5, 0x20},
    {"7", 0x37, KeyTarget::Buttons, 6, 0x40},
    {"8", 0x38, KeyTarget::Buttons, 7, 0x80},
    {"F", 0x46, KeyTarget::FirstPad, 0, 0x8000},  // B
    {"R", 0x52, KeyTarget::FirstPad, 1, 0x4000},  // Y
    {"C", 0x43, KeyTarget::FirstPad, 2, 0x2000},  // Select
    {"V", 0x56, KeyTarget::FirstPad, 3, 0x1000},  // Start
    {"W", 0x57, KeyTarget::FirstPad, 4, 0x0800},  // Up
    {"S", 0x53, KeyTarget::FirstPad, 5, 0x0400},  // Down
    {"A", 0x41, KeyTarget::FirstPad, 6, 0x0200},  // Left
    {"D", 0x44, KeyTarget::FirstPad, 7, 0x0100},  // Right
    {"G", 0x47, KeyTarget::FirstPad, 8, 0x0080},  // A
    {"T", 0x54, KeyTarget::FirstPad, 9, 0x0040},  // X
    {"X", 0x58, KeyTarget::FirstPad, 10, 0x0020}, // L
    {"B", 0x42, KeyTarget::FirstPad, 11, 0x0010}, // R
    {"End", 0x23, KeyTarget::SecondPad, 0, 0x8000},
    {"Home", 0x24, KeyTarget::SecondPad, 1, 0x4000},
    {"Insert", 0x2D, KeyTarget::SecondPad, 2, 0x2000},
    {"Delete", 0x2E, KeyTarget::SecondPad, 3, 0x1000},
    {"Up arrow", 0x26, KeyTarget::SecondPad, 4, 0x0800},
    {"Down arrow", 0x28, KeyTarget::SecondPad, 5, 0x0400},
    {"Left arrow", 0x25, KeyTarget::SecondPad, 6, 0x0200},
    {"Right arrow", 0x27, KeyTarget::SecondPad, 7, 0x0100},
    {"Page Down", 0x22, KeyTarget::SecondPad, 8, 0x0080},
    {"Page Up", 0x21, KeyTarget::SecondPad, 9, 0x0040},
    {"Backspace", 0x08, KeyTarget::SecondPad, 10, 0x0020},
    {"Enter", 0x0D, KeyTarget::SecondPad, 11, 0x0010},
}};

constexpr bool keyTableMasksMatchIndicators() {
    for (const KeyBinding &binding : kKeyTable) {
        const unsigned expected = binding.target == KeyTarget::Buttons
                                      ? 1u << binding.indicator
                                      : 1u << (15 - binding.indicator);
        if (binding.mask != expected)
            return false;
    }
    return true;
}
static_assert(keyTableMasksMatchIndicators());

// The row of the key with this Windows virtual-key code, or nullptr when the key is not used.
const KeyBinding *findKeyBinding(std::uint16_t virtualKey);
