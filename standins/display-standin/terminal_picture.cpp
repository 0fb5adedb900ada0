// SPDX-License-Identifier: MIT
// The terminal drawing of a frame.
#include "standins/display-standin/terminal_picture.h"

#include <array>

namespace standin {

namespace {

// Turns a frame into one string of ANSI escapes that redraws the terminal from its home position.
// The shade table is built at compile time, and the drawing loop reads levels out of the packed
// frame, two LEDs to a byte.
constexpr unsigned kLevels = 16;
constexpr unsigned kDarkestRed = 24;

constexpr std::array<std::uint8_t, kLevels> kShades = [] {
    std::array<std::uint8_t, kLevels> shades{};
    for (unsigned level = 0; level < kLevels; ++level) {
        // Integer steps from 24 to 255: level 1 gives 24 + 231 / 15 = 39, level 15 gives exactly
        // 255.
        shades[level] =
            static_cast<std::uint8_t>(kDarkestRed + level * (255 - kDarkestRed) / (kLevels - 1));
    }
    return shades;
}();

unsigned levelAt(const Frame &frame, std::size_t led) {
    // The even LED sits in the high four bits: LED 5 is the low half of byte 2.
    const std::uint8_t pair = frame[led / 2];
    return led % 2 == 0 ? pair >> 4 : pair & 0x0F;
}

} // namespace

std::uint8_t shadeOf(unsigned level) {
    return kShades[level & 0x0F];
}

std::string renderFrame(const Frame &frame) {
    std::string text = "\x1b[H";
    text.reserve(kRows * kColumns * 24);
    for (std::size_t row = 0; row < kRows; ++row) {
        // Within a row a colour is only sent when it changes.
        int previous = -1;
        for (std::size_t column = 0; column < kColumns; ++column) {
            const int shade = shadeOf(levelAt(frame, row * kColumns + column));
            if (shade != previous) {
                text += "\x1b[48;2;" + std::to_string(shade) + ";0;0m";
                previous = shade;
            }
            text += "  ";
        }
        // Resetting before the newline keeps the red background from running past the last cell.
        text += "\x1b[0m\n";
    }
    return text;
}

} // namespace standin
