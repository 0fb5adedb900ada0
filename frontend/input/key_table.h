// SPDX-License-Identifier: MIT
// The default key table: which PC key stands in for each of the device's 32 inputs.
#pragma once

#include "frontend/input/device_inputs.h"

#include <array>
#include <cstdint>

struct KeyTableRow {
    const char *key;          // name of the PC key, for people
    std::uint16_t virtualKey; // Windows virtual-key code: the only identity a key has here
    DeviceInput input;
};

inline constexpr std::array<KeyTableRow, kDeviceInputCount> kKeyTable = {{
    {"1", 0x31, buttonInput(0)},           // button 1
    {"2", 0x32, buttonInput(1)},           // button 2
    {"3", 0x33, buttonInput(2)},           // button 3
    {"4", 0x34, buttonInput(3)},           // button 4
    {"5", 0x35, buttonInput(4)},           // button 5
    {"6", 0x36, buttonInput(5)},           // button 6
    {"7", 0x37, buttonInput(6)},           // button 7
    {"8", 0x38, buttonInput(7)},           // button 8
    {"F", 0x46, padInput(0, 0)},           // first pad B
    {"R", 0x52, padInput(0, 1)},           // first pad Y
    {"C", 0x43, padInput(0, 2)},           // first pad Select
    {"V", 0x56, padInput(0, 3)},           // first pad Start
    {"W", 0x57, padInput(0, 4)},           // first pad Up
    {"S", 0x53, padInput(0, 5)},           // first pad Down
    {"A", 0x41, padInput(0, 6)},           // first pad Left
    {"D", 0x44, padInput(0, 7)},           // first pad Right
    {"G", 0x47, padInput(0, 8)},           // first pad A
    {"T", 0x54, padInput(0, 9)},           // first pad X
    {"X", 0x58, padInput(0, 10)},          // first pad L
    {"B", 0x42, padInput(0, 11)},          // first pad R
    {"End", 0x23, padInput(1, 0)},         // second pad B
    {"Home", 0x24, padInput(1, 1)},        // second pad Y
    {"Insert", 0x2D, padInput(1, 2)},      // second pad Select
    {"Delete", 0x2E, padInput(1, 3)},      // second pad Start
    {"Up arrow", 0x26, padInput(1, 4)},    // second pad Up
    {"Down arrow", 0x28, padInput(1, 5)},  // second pad Down
    {"Left arrow", 0x25, padInput(1, 6)},  // second pad Left
    {"Right arrow", 0x27, padInput(1, 7)}, // second pad Right
    {"Page Down", 0x22, padInput(1, 8)},   // second pad A
    {"Page Up", 0x21, padInput(1, 9)},     // second pad X
    {"Backspace", 0x08, padInput(1, 10)},  // second pad L
    {"Enter", 0x0D, padInput(1, 11)},      // second pad R
}};
