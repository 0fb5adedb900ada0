// SPDX-License-Identifier: MIT
// Which game-controller input presses which SNES pad button: buttons by position, and the left
// stick's dead zone. Plain C++, so the mapping is testable without SDL.
#pragma once

#include "frontend/input/device_inputs.h"

#include <array>
#include <cstdint>
#include <optional>

// The device's pad buttons by pad index: index k owns bit 15 - k of the pad state word.
enum class PadButton : std::uint8_t { B, Y, Select, Start, Up, Down, Left, Right, A, X, L, R };

// Controller buttons and axes numbered as SDL's game-controller interface numbers them; the SDL
// side checks at compile time that the numbers still agree.
enum class ControllerButton : std::uint8_t {
    South, // SDL calls it A: the bottom face button
    East,  // B: right
    West,  // X: left
    North, // Y: top
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
};
inline constexpr int kControllerButtonCount = 15;
enum class ControllerAxis : std::uint8_t {
    LeftX,
    LeftY,
    RightX,
    RightY,
    LeftTrigger,
    RightTrigger
};

struct ButtonMapping {
    ControllerButton controller;
    PadButton pad;
};

// The default assignment, by position as on a SNES pad: the bottom button is B, the right one A,
// the left one Y, the top one X. Controller buttons not listed (Guide, the stick clicks,
// paddles) press nothing unless the user assigns them.
inline constexpr std::array<ButtonMapping, 12> kButtonMap = {{
    {ControllerButton::South, PadButton::B},
    {ControllerButton::East, PadButton::A},
    {ControllerButton::West, PadButton::Y},
    {ControllerButton::North, PadButton::X},
    {ControllerButton::LeftShoulder, PadButton::L},
    {ControllerButton::RightShoulder, PadButton::R},
    {ControllerButton::Back, PadButton::Select},
    {ControllerButton::Start, PadButton::Start},
    {ControllerButton::DpadUp, PadButton::Up},
    {ControllerButton::DpadDown, PadButton::Down},
    {ControllerButton::DpadLeft, PadButton::Left},
    {ControllerButton::DpadRight, PadButton::Right},
}};

struct StickAxisMapping {
    ControllerAxis axis;
    PadButton negative; // pressed while the axis is far enough below 0
    PadButton positive; // pressed while the axis is far enough above 0
};

// Only the left stick plays; its Y axis grows downwards.
inline constexpr std::array<StickAxisMapping, 2> kStickMap = {{
    {ControllerAxis::LeftX, PadButton::Left, PadButton::Right},
    {ControllerAxis::LeftY, PadButton::Up, PadButton::Down},
}};

// Axis values run from -32768 to 32767. A direction is pressed once the stick is pushed at least
// kStickPress that way and let go only when it falls back below kStickRelease, so a stick resting
// near the edge of the dead zone does not chatter.
inline constexpr int kStickPress = 8000;
inline constexpr int kStickRelease = 6000;

// The stick row for this axis (by SDL's number), or nullptr when the axis plays no part.
const StickAxisMapping *stickAxisFor(int controllerAxis);

// Sets of held pad buttons keep button k in bit k, in pad index order (not the state word's).
constexpr std::uint16_t padMask(PadButton button) {
    return static_cast<std::uint16_t>(1u << static_cast<unsigned>(button));
}
