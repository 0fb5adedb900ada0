// SPDX-License-Identifier: MIT
// The Picture the library hands over, and the rule that turns a Picture byte into an LED colour.
#pragma once

#include "simapi/led_count.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

inline constexpr int kPanelColumns = 26;
inline constexpr int kPanelRows = 20;
static_assert(kPanelColumns * kPanelRows == kLedCount);

// Byte i is the LED in row i / 26 (0 = top) and column i % 26 (0 = left).
using Picture = std::array<std::uint8_t, kLedCount>;

// Red component of an LED showing Picture byte v; green and blue are always 0. The whole byte
// counts here, so values above 15 still brighten up to the cap.
constexpr std::uint8_t ledRed(std::uint8_t v) {
    const int red = 13 * v + 31;
    return static_cast<std::uint8_t>(red > 255 ? 255 : red);
}

// The colour of every LED, as the red component by Picture index: what a panel shows of a picture,
// on screen, in a saved picture or in a recording. A type of its own, not a second name for the
// Picture's array, so that a raw picture handed on where its colours belong does not compile.
struct LedColours {
    std::array<std::uint8_t, kLedCount> red{};

    constexpr std::uint8_t &operator[](std::size_t i) { return red[i]; }
    constexpr const std::uint8_t &operator[](std::size_t i) const { return red[i]; }
    static constexpr std::size_t size() { return kLedCount; }
    friend constexpr bool operator==(const LedColours &, const LedColours &) = default;
};
static_assert(!std::is_convertible_v<const Picture &, LedColours> &&
              !std::is_convertible_v<const LedColours &, Picture>);

constexpr LedColours ledColours(const Picture &picture) {
    LedColours colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = ledRed(picture[i]);
    return colours;
}

// Every LED dark: the panel before any picture came.
inline constexpr LedColours kDarkLeds = ledColours(Picture{});
