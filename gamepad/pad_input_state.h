// SPDX-License-Identifier: MIT
// What one game controller holds, as pad buttons: its buttons through the pad button map, and
// its left stick, combined.
#pragma once

#include "gamepad/pad_button_map.h"

#include <array>
#include <cstdint>

class PadInputState {
  public:
    // Controller button and axis by SDL's numbers; those that play no part are ignored.
    void setButton(int controllerButton, bool down);
    void setAxis(int controllerAxis, int value);
    // The controller buttons held stay held; they may now press other pad buttons.
    void setMap(const PadButtonMap &map) { map_ = map; }

    // The held pad buttons, bit k for pad button k. A direction is held while a controller
    // button assigned to it or the stick holds it.
    std::uint16_t held() const;

  private:
    PadButtonMap map_ = PadButtonMap::defaults();
    std::uint32_t controllerButtons_ = 0; // bit n for SDL's button n
    std::uint16_t stick_ = 0;
};

// Calls report(padButton, down) for every pad button that differs between the two sets, in pad
// index order.
template <typename Report>
void forEachChange(std::uint16_t before, std::uint16_t after, Report &&report) {
    const unsigned changed = before ^ after;
    for (int k = 0; k < 16; ++k) {
        if (changed & (1u << k))
            report(k, (after & (1u << k)) != 0);
    }
}
