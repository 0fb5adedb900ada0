// SPDX-License-Identifier: MIT
// The assignment of controller buttons to what they press on the device.
#include "frontend/gamepad/pad_button_map.h"

const ControllerButtonInfo *controllerButtonInfo(int controllerButton) {
    for (const ControllerButtonInfo &row : kControllerButtons) {
        if (static_cast<int>(row.button) == controllerButton)
            return &row;
    }
    return nullptr;
}

PadButtonMap PadButtonMap::defaults() {
    PadButtonMap map;
    // Targets that kButtonMap does not name stay free.
    for (const ButtonMapping &row : kButtonMap)
        map.assign(row.pad, row.controller);
    return map;
}

std::optional<int> PadButtonMap::targetFor(int controllerButton) const {
    // A free target holds kNone, which is -1, so without this check -1 would match the first free
    // target.
    if (controllerButton < 0)
        return std::nullopt;
    for (std::size_t target = 0; target < buttons_.size(); ++target) {
        if (buttons_[target] == controllerButton)
            return int(target);
    }
    return std::nullopt;
}

std::optional<PadButton> PadButtonMap::padButtonFor(int controllerButton) const {
    const std::optional<int> target = targetFor(controllerButton);
    // Targets from kPadButtonCount up are the device's own buttons and have no PadButton value.
    if (!target || *target >= kPadButtonCount)
        return std::nullopt;
    return static_cast<PadButton>(*target);
}

std::optional<ControllerButton> PadButtonMap::controllerButtonFor(int target) const {
    // The index is not checked: target must lie between 0 and kPadTargetCount - 1.
    const std::int8_t button = buttons_[static_cast<std::size_t>(target)];
    if (button == kNone)
        return std::nullopt;
    return static_cast<ControllerButton>(button);
}

std::optional<int> PadButtonMap::assign(int target, std::optional<ControllerButton> button) {
    std::optional<int> loser;
    if (button) {
        // The old holder is cleared before the new entry is written, so no button is ever on two
        // targets. If target 0 has South and target 8 has East, assigning East to 0 frees 8 and
        // returns 8, and South then presses nothing.
        loser = targetFor(static_cast<int>(*button));
        // Giving a target the button it already has takes it from nobody.
        if (loser == target)
            loser.reset();
        if (loser)
            buttons_[static_cast<std::size_t>(*loser)] = kNone;
    }
    buttons_[static_cast<std::size_t>(target)] = button ? static_cast<std::int8_t>(*button) : kNone;
    return loser;
}
