// SPDX-License-Identifier: MIT
// What the running program changes in the window's elements: LED colours, button label borders
// and pad indicators. Plain data, so that tests read it without looking at pixels.
#pragma once

#include "frontend/panel/layout.h"

#include <array>
#include <cstdint>
#include <string>

struct PanelState {
    // Every LED's fill colour is (red, 0, 0); at creation it is the colour of brightness 0.
    LedColours ledRed = kDarkLeds;
    std::array<bool, kButtonCount> keyPressedBorder{};
    // [pad][k]: pad indicators are hidden at creation.
    std::array<std::array<bool, kPadButtonCount>, kPadCount> indicatorShown{};
    // The button labels show the buttons' keys: "1" to "8" with the default keys.
    std::array<std::string, kButtonCount> buttonKeysCaption{"1", "2", "3", "4", "5", "6", "7", "8"};
    // The key lists LabelSnes0Keys and LabelSnes1Keys, as Latin-1 text.
    std::array<std::string, kPadCount> padKeysCaption;
};
