// SPDX-License-Identifier: MIT
// Which controller button presses each of a device pad's twelve buttons: the SNES positions by
// default, changed by the user in the Keys dialog. A value, like the key map.
#pragma once

#include "frontend/gamepad/pad_mapping.h"

#include <array>
#include <cstdint>
#include <optional>

// A controller button's stable name (for the saved map) and its name for people.
struct ControllerButtonInfo {
    ControllerButton button;
    const char *id;
    const char *name;
};

// By SDL's numbering, which is the enum's; names say where the button sits, since every make
// of controller prints other letters on its face buttons.
inline constexpr std::array<ControllerButtonInfo, kControllerButtonCount> kControllerButtons = {{
    {ControllerButton::South, "south", "Bottom"},
    {ControllerButton::East, "east", "Right"},
    {ControllerButton::West, "west", "Left"},
    {ControllerButton::North, "north", "Top"},
    {ControllerButton::Back, "back", "Back"},
    {ControllerButton::Guide, "guide", "Guide"},
    {ControllerButton::Start, "start", "Start"},
    {ControllerButton::LeftStick, "leftstick", "Left stick click"},
    {ControllerButton::RightStick, "rightstick", "Right stick click"},
    {ControllerButton::LeftShoulder, "leftshoulder", "Left shoulder"},
    {ControllerButton::RightShoulder, "rightshoulder", "Right shoulder"},
    {ControllerButton::DpadUp, "dpadup", "D-pad up"},
    {ControllerButton::DpadDown, "dpaddown", "D-pad down"},
    {ControllerButton::DpadLeft, "dpadleft", "D-pad left"},
    {ControllerButton::DpadRight, "dpadright", "D-pad right"},
}};

// The row of a controller button by SDL's number, or nullptr for one that cannot be assigned
// (paddles, the touchpad, numbers SDL may add).
const ControllerButtonInfo *controllerButtonInfo(int controllerButton);

// What a controller button presses on the device: a button of the pad its controller plays
// (target k for pad button k), or one of the device's eight buttons (buttonTarget(i)).
inline constexpr int kPadTargetCount = kPadButtonCount + kButtonCount;
constexpr int padTarget(PadButton k) {
    return static_cast<int>(k);
}
constexpr int buttonTarget(int button) {
    return kPadButtonCount + button;
}

// Each target has at most one controller button and no controller button presses two targets:
// assign() moves a controller button that is taken elsewhere.
class PadButtonMap {
  public:
    // No target has a controller button.
    PadButtonMap() { buttons_.fill(kNone); }
    // The SNES positions; the device's buttons have none.
    static PadButtonMap defaults();

    std::optional<int> targetFor(int controllerButton) const;
    std::optional<ControllerButton> controllerButtonFor(int target) const;
    std::optional<PadButton> padButtonFor(int controllerButton) const;
    std::optional<ControllerButton> controllerButtonFor(PadButton pad) const {
        return controllerButtonFor(padTarget(pad));
    }

    // Gives the target this controller button in place of the one it had; the target that had
    // it before is left without one and returned. nullopt only clears.
    std::optional<int> assign(int target, std::optional<ControllerButton> button);
    std::optional<int> assign(PadButton pad, std::optional<ControllerButton> button) {
        return assign(padTarget(pad), button);
    }

    friend bool operator==(const PadButtonMap &, const PadButtonMap &) = default;

  private:
    static constexpr std::int8_t kNone = -1;
    std::array<std::int8_t, kPadTargetCount> buttons_;
};

// Both device pads; the controller in slot 0 plays the first. The device's buttons are pressed
// by the same controller button on either controller, so both maps hold the same for them.
using PadButtonMaps = std::array<PadButtonMap, kPadCount>;

inline PadButtonMaps defaultPadButtonMaps() {
    return {PadButtonMap::defaults(), PadButtonMap::defaults()};
}
