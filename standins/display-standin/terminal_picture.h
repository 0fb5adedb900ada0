// SPDX-License-Identifier: MIT
// Draws a frame in a terminal: 20 rows of 26 two-character cells, each LED one of 16 shades of
// red in 24-bit ANSI colour.
#pragma once

#include "standins/display-standin/device_protocol.h"

#include <cstdint>
#include <string>

namespace standin {

// The red component shown for brightness level 0..15. Level 0 stays a dim red so that the
// panel's outline is visible on a black terminal.
std::uint8_t shadeOf(unsigned level);

// The whole picture, starting at the terminal's top-left corner, colours reset at the end.
std::string renderFrame(const Frame &frame);

} // namespace standin
