// SPDX-License-Identifier: MIT
// Where a press comes from. Each source holds its own buttons; the device sees a button held
// while any source holds it.
#pragma once

#include <cstdint>

enum class InputSource : std::uint8_t {
    Keyboard,
    FirstGamePad,  // the game pad connected first
    SecondGamePad, // the one connected next
    Replay,        // a recording played back
};
inline constexpr int kInputSourceCount = 4;

// The game pad in slot 0 or 1, in the order the pads were connected.
constexpr InputSource gamePadSource(int slot) {
    return slot == 0 ? InputSource::FirstGamePad : InputSource::SecondGamePad;
}
