// SPDX-License-Identifier: MIT
// The device's 32 inputs: eight push buttons and the twelve buttons of each SNES pad, each with
// the state field, on-screen indicator and bit it owns. Keyboard and game pads press these.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kButtonCount = 8;
inline constexpr int kPadCount = 2;
inline constexpr int kPadButtonCount = 12;
inline constexpr int kDeviceInputCount = kButtonCount + kPadCount * kPadButtonCount;

// The state field an input belongs to: the button byte or one of the two pad words.
enum class InputGroup : std::uint8_t { Buttons, FirstPad, SecondPad };

// One input, by its row in kDeviceInputs: buttons 1 to 8 first, then each pad's buttons by
// pad index k.
struct DeviceInput {
    std::uint8_t index;
    friend constexpr bool operator==(DeviceInput, DeviceInput) = default;
};

constexpr DeviceInput buttonInput(int button) {
    return {static_cast<std::uint8_t>(button)};
}
// k is the pad button's place in the SNES shift order (0 = B ... 11 = R).
constexpr DeviceInput padInput(int pad, int k) {
    return {static_cast<std::uint8_t>(kButtonCount + pad * kPadButtonCount + k)};
}

struct DeviceInputInfo {
    const char *id;         // stable name, e.g. for a saved key map
    const char *name;       // for people
    InputGroup group;       // the state field the input belongs to
    std::uint8_t indicator; // KeyPressed(i) for a button, the pad's indicator k for a pad button
    std::uint16_t mask;     // the input's bit within its state field
};

// Pad masks run from the top bit down in the order a SNES pad shifts its buttons out, B first;
// the low four bits of a pad word are never used.
inline constexpr std::array<DeviceInputInfo, kDeviceInputCount> kDeviceInputs = {{
    // id, name, group, indicator, mask
    {"button1", "Button 1", InputGroup::Buttons, 0, 0x01},
    {"button2", "Button 2", InputGroup::Buttons, 1, 0x02},
    {"button3", "Button 3", InputGroup::Buttons, 2, 0x04},
    {"button4", "Button 4", InputGroup::Buttons, 3, 0x08},
    {"button5", "Button 5", InputGroup::Buttons, 4, 0x10},
    {"button6", "Button 6", InputGroup::Buttons, 5, 0x20},
    {"button7", "Button 7", InputGroup::Buttons, 6, 0x40},
    {"button8", "Button 8", InputGroup::Buttons, 7, 0x80},
    {"pad1.b", "First pad B", InputGroup::FirstPad, 0, 0x8000},
    {"pad1.y", "First pad Y", InputGroup::FirstPad, 1, 0x4000},
    {"pad1.select", "First pad Select", InputGroup::FirstPad, 2, 0x2000},
    {"pad1.start", "First pad Start", InputGroup::FirstPad, 3, 0x1000},
    {"pad1.up", "First pad Up", InputGroup::FirstPad, 4, 0x0800},
    {"pad1.down", "First pad Down", InputGroup::FirstPad, 5, 0x0400},
    {"pad1.left", "First pad Left", InputGroup::FirstPad, 6, 0x0200},
    {"pad1.right", "First pad Right", InputGroup::FirstPad, 7, 0x0100},
    {"pad1.a", "First pad A", InputGroup::FirstPad, 8, 0x0080},
    {"pad1.x", "First pad X", InputGroup::FirstPad, 9, 0x0040},
    {"pad1.l", "First pad L", InputGroup::FirstPad, 10, 0x0020},
    {"pad1.r", "First pad R", InputGroup::FirstPad, 11, 0x0010},
    {"pad2.b", "Second pad B", InputGroup::SecondPad, 0, 0x8000},
    {"pad2.y", "Second pad Y", InputGroup::SecondPad, 1, 0x4000},
    {"pad2.select", "Second pad Select", InputGroup::SecondPad, 2, 0x2000},
    {"pad2.start", "Second pad Start", InputGroup::SecondPad, 3, 0x1000},
    {"pad2.up", "Second pad Up", InputGroup::SecondPad, 4, 0x0800},
    {"pad2.down", "Second pad Down", InputGroup::SecondPad, 5, 0x0400},
    {"pad2.left", "Second pad Left", InputGroup::SecondPad, 6, 0x0200},
    {"pad2.right", "Second pad Right", InputGroup::SecondPad, 7, 0x0100},
    {"pad2.a", "Second pad A", InputGroup::SecondPad, 8, 0x0080},
    {"pad2.x", "Second pad X", InputGroup::SecondPad, 9, 0x0040},
    {"pad2.l", "Second pad L", InputGroup::SecondPad, 10, 0x0020},
    {"pad2.r", "Second pad R", InputGroup::SecondPad, 11, 0x0010},
}};

constexpr const DeviceInputInfo &inputInfo(DeviceInput input) {
    return kDeviceInputs[input.index];
}

// 0 for the first pad, 1 for the second; only for pad groups.
constexpr int padOf(InputGroup group) {
    return group == InputGroup::FirstPad ? 0 : 1;
}

// Every row sits in its group's block (the buttons, then each pad's), where buttonInput() and
// padInput() look for it, with the bit its indicator owns: so each group's indicators and bits
// are distinct and fill the group, eight buttons in the low byte, twelve pad bits from the top.
constexpr bool deviceInputRowsInPlace() {
    for (int i = 0; i < kDeviceInputCount; ++i) {
        const DeviceInputInfo &info = kDeviceInputs[static_cast<std::size_t>(i)];
        const InputGroup block = i < kButtonCount                     ? InputGroup::Buttons
                                 : i < kButtonCount + kPadButtonCount ? InputGroup::FirstPad
                                                                      : InputGroup::SecondPad;
        if (info.group != block)
            return false;
        const bool button = info.group == InputGroup::Buttons;
        const DeviceInput expected =
            button ? buttonInput(info.indicator) : padInput(padOf(info.group), info.indicator);
        const unsigned mask = button ? 1u << info.indicator : 1u << (15 - info.indicator);
        if (expected.index != i || info.mask != mask)
            return false;
    }
    return true;
}
static_assert(deviceInputRowsInPlace());
