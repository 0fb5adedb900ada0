// SPDX-License-Identifier: MIT
// The Picture the library hands over, and the rule that turns a Picture byte into an LED colour.
#pragma once

#include "simapi/glowtile_sim.h"

#include <array>
#include <cstdint>

inline constexpr int kPanelColumns = 26;
inline constexpr int kPanelRows = 20;
inline constexpr int kLedCount = kPanelColumns * kPanelRows;
static_assert(kLedCount == GLOWTILE_PICTURE_SIZE);

// Byte i is the LED in row i / 26 (0 = top) and column i % 26 (0 = left).
using Picture = std::array<std::uint8_t, kLedCount>;

// Red component of an LED showing Picture byte v; green and blue are always 0. The whole byte
// counts here, so values above 15 still brighten up to the cap.
constexpr std::uint8_t ledRed(std::uint8_t v) {
    const int red = 13 * v + 31;
    return static_cast<std::uint8_t>(red > 255 ? 255 : red);
}

// The colour of every LED, as the red component by Picture index: what a panel shows of a picture,
// on screen, in a saved picture or in a recording.
using LedColours = std::array<std::uint8_t, kLedCount>;

constexpr LedColours ledColours(const Picture &picture) {
    LedColours colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = ledRed(picture[i]);
    return colours;
}

// Every LED dark: the panel before any picture came.
inline constexpr LedColours kDarkLeds = ledColours(Picture{});
