// SPDX-License-Identifier: MIT
// What one game controller holds, as pad buttons: its buttons through the pad button map, and
// its left stick, combined.
#pragma once

#include "frontend/gamepad/pad_button_map.h"

#include <array>
#include <cstdint>

class PadInputState {
  public:
    // Controller button and axis by SDL's numbers; those that play no part are ignored.
    void setButton(int controllerButton, bool down);
    void setAxis(int controllerAxis, int value);
    // The controller buttons held stay held; they may now press other pad buttons.
    void setMap(const PadButtonMap &map) { map_ = map; }

    // The held targets: bit k for pad button k, bit buttonTarget(i) for device button i. A
    // direction is held while a controller button assigned to it or the stick holds it.
    std::uint32_t held() const;

  private:
    PadButtonMap map_ = PadButtonMap::defaults();
    std::uint32_t controllerButtons_ = 0; // bit n for SDL's button n
    std::uint16_t stick_ = 0;
};

// Calls report(target, down) for every target that differs between the two sets, in target
// order: the pad buttons by pad index, then the device's buttons.
template <typename Report>
void forEachChange(std::uint32_t before, std::uint32_t after, Report &&report) {
    const std::uint32_t changed = before ^ after;
    for (int k = 0; k < kPadTargetCount; ++k) {
        if (changed & (1u << k))
            report(k, (after & (1u << k)) != 0);
    }
}
