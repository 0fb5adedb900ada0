// SPDX-License-Identifier: MIT
// The assignment of controller buttons to a device pad's buttons.
#include "gamepad/pad_button_map.h"

// Keeps a pad's assignment as one controller button number, or kNone, per pad button index.
// defaults() fills its map through assign(), which takes a controller button from its former
// holder, so padButtonFor() can stop at the first match.
const ControllerButtonInfo *controllerButtonInfo(int controllerButton) {
    for (const ControllerButtonInfo &row : kControllerButtons) {
        if (static_cast<int>(row.button) == controllerButton)
            return &row;
    }
    return nullptr;
}

PadButtonMap PadButtonMap::defaults() {
    PadButtonMap map;
    for (const ButtonMapping &row : kButtonMap)
        map.assign(row.pad, row.controller);
    return map;
}

std::optional<PadButton> PadButtonMap::padButtonFor(int controllerButton) const {
    // Negative numbers never reach the comparison, so none can match an entry, whatever it holds.
    if (controllerButton < 0)
        return std::nullopt;
    for (std::size_t k = 0; k < buttons_.size(); ++k) {
        if (buttons_[k] == controllerButton)
            return static_cast<PadButton>(k);
    }
    return std::nullopt;
}

std::optional<ControllerButton> PadButtonMap::controllerButtonFor(PadButton pad) const {
    const std::int8_t button = buttons_[static_cast<std::size_t>(pad)];
    if (button == kNone)
        return std::nullopt;
    return static_cast<ControllerButton>(button);
}

std::optional<PadButton> PadButtonMap::assign(PadButton pad,
                                              std::optional<ControllerButton> button) {
    std::optional<PadButton> loser;
    if (button) {
        loser = padButtonFor(static_cast<int>(*button));
        // Giving a pad button the controller button it already has is no loss, so no loser is
        // reported.
        if (loser == pad)
            loser.reset();
        if (loser)
            buttons_[static_cast<std::size_t>(*loser)] = kNone;
    }
    // If controller button 3 sits at index 0, assigning it to index 5 clears index 0, stores 3
    // here and returns index 0's pad button.
    buttons_[static_cast<std::size_t>(pad)] = button ? static_cast<std::int8_t>(*button) : kNone;
    return loser;
}
