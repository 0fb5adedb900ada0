// SPDX-License-Identifier: MIT
// Short names of PC keys, by Windows virtual-key code, as the window's key lists show them.
#pragma once

#include <cstdint>
#include <string>

// "W", "1", "pgup", "enter", "f5", "num 3", ...; a code with no name here is shown as its
// number ("key 0xE5").
std::string keyCaption(std::uint16_t virtualKey);
