// SPDX-License-Identifier: MIT
// What one game controller holds, as pad buttons: its buttons and its left stick combined.
#pragma once

#include <array>
#include <cstdint>

class PadInputState {
  public:
    // Controller button and axis by SDL's numbers; those that play no part are ignored.
    void setButton(int controllerButton, bool down);
    void setAxis(int controllerAxis, int value);

    // The held pad buttons, bit k for pad button k. A direction is held while the D-pad or the
    // stick holds it.
    std::uint16_t held() const { return buttons_ | stick_; }

  private:
    std::uint16_t buttons_ = 0;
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
