// SPDX-License-Identifier: MIT
// The key map: which PC key presses which device input. A value: the default is the key table,
// and a changed map is simply another value handed to the run.
#pragma once

#include "frontend/input/device_inputs.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// No key: virtual-key code 0 names no key on any keyboard.
inline constexpr std::uint16_t kNoKey = 0;

// Each input has at most one key and no key presses two inputs: assign() moves a key that is
// taken elsewhere.
class KeyMap {
  public:
    // No input has a key.
    KeyMap() = default;
    // The key table.
    static KeyMap defaults();

    // The input this key presses, or nothing when the key is not mapped.
    std::optional<DeviceInput> inputFor(std::uint16_t virtualKey) const;
    // The input's key, or kNoKey.
    std::uint16_t keyFor(DeviceInput input) const { return keys_[input.index]; }

    // Gives the input this key, in place of the one it had. When another input had the key,
    // that input is left without one and returned. kNoKey only clears the input's key.
    std::optional<DeviceInput> assign(DeviceInput input, std::uint16_t virtualKey);

    friend bool operator==(const KeyMap &, const KeyMap &) = default;

  private:
    std::array<std::uint16_t, kDeviceInputCount> keys_{};
};

// The caption of a pad's key list: the keys in the order Up, Down, Left, Right, Y, X, B, A,
// Select, Start, L, R, with "arrows" for the four arrow keys on the four directions and "-" for
// an input without a key.
std::string padKeysCaption(const KeyMap &map, int pad);
