// SPDX-License-Identifier: MIT
// One controller's pad buttons from its button presses and stick positions.
#include "frontend/gamepad/pad_input_state.h"

#include "frontend/gamepad/pad_mapping.h"

// Button presses and stick directions are kept apart and joined only in held(). Buttons are stored
// as the controller reports them and go through the map on each held() call, so a new map applies
// to buttons already down. Stick directions are settled in setAxis() and bypass the map.
void PadInputState::setButton(int controllerButton, bool down) {
    if (!controllerButtonInfo(controllerButton))
        return;
    const std::uint32_t bit = 1u << controllerButton;
    if (down)
        controllerButtons_ |= bit;
    else
        controllerButtons_ &= ~bit;
}

std::uint32_t PadInputState::held() const {
    std::uint32_t targets = stick_;
    for (const ControllerButtonInfo &row : kControllerButtons) {
        if (!(controllerButtons_ & (1u << static_cast<unsigned>(row.button))))
            continue;
        if (const auto target = map_.targetFor(static_cast<int>(row.button)))
            targets |= 1u << unsigned(*target);
    }
    return targets;
}

void PadInputState::setAxis(int controllerAxis, int value) {
    const StickAxisMapping *row = stickAxisFor(controllerAxis);
    if (!row)
        return;
    const std::uint16_t negative = padMask(row->negative);
    const std::uint16_t positive = padMask(row->positive);
    // Each side keeps its state inside the band between the two thresholds.
    const auto side = [this](std::uint16_t mask, int pushed) {
        if (pushed >= kStickPress)
            return mask;
        // At 7000 a direction already held stays held, while one not yet pressed stays released.
        if ((stick_ & mask) && pushed >= kStickRelease)
            return mask;
        return std::uint16_t{0};
    };
    const std::uint16_t now = side(negative, -value) | side(positive, value);
    // Only this axis's two bits are replaced, so moving left or right leaves Up and Down alone.
    stick_ = static_cast<std::uint16_t>((stick_ & ~(negative | positive)) | now);
}
