// SPDX-License-Identifier: MIT
// The names of the keys that the key events can report.
#include "frontend/input/key_names.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

struct KeyName {
    std::uint16_t virtualKey;
    const char *caption;
};

// Lower case, as short as the key lists' own "pgup" and "ins"; punctuation keys are spelled
// out where their character would read as a separator.
constexpr std::array kKeyNames = {
    KeyName{0x08, "backspace"}, KeyName{0x09, "tab"},         KeyName{0x0C, "clear"},
    KeyName{0x0D, "enter"},     KeyName{0x10, "shift"},       KeyName{0x11, "ctrl"},
    KeyName{0x12, "alt"},       KeyName{0x13, "pause"},       KeyName{0x14, "caps lock"},
    KeyName{0x1B, "esc"},       KeyName{0x20, "space"},       KeyName{0x21, "pgup"},
    KeyName{0x22, "pgdn"},      KeyName{0x23, "end"},         KeyName{0x24, "home"},
    KeyName{0x25, "left"},      KeyName{0x26, "up"},          KeyName{0x27, "right"},
    KeyName{0x28, "down"},      KeyName{0x2C, "print"},       KeyName{0x2D, "ins"},
    KeyName{0x2E, "del"},       KeyName{0x5B, "win"},         KeyName{0x5C, "right win"},
    KeyName{0x5D, "menu"},      KeyName{0x6A, "num *"},       KeyName{0x6B, "num +"},
    KeyName{0x6D, "num -"},     KeyName{0x6E, "num ."},       KeyName{0x6F, "num /"},
    KeyName{0x90, "num lock"},  KeyName{0x91, "scroll lock"}, KeyName{0xBA, "semicolon"},
    KeyName{0xBB, "="},         KeyName{0xBC, "comma"},       KeyName{0xBD, "-"},
    KeyName{0xBE, "."},         KeyName{0xBF, "/"},           KeyName{0xC0, "`"},
    KeyName{0xDB, "["},         KeyName{0xDC, "\\"},          KeyName{0xDD, "]"},
    KeyName{0xDE, "'"},         KeyName{0xE2, "<>"},
};

} // namespace

std::string keyCaption(std::uint16_t virtualKey) {
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z'))
        return std::string(1, static_cast<char>(virtualKey));
    // Built by appending: GCC 12 warns falsely about "literal" + std::string at -O3.
    if (virtualKey >= 0x60 && virtualKey <= 0x69)
        return std::string("num ").append(std::to_string(virtualKey - 0x60));
    if (virtualKey >= 0x70 && virtualKey <= 0x87)
        return std::string("f").append(std::to_string(virtualKey - 0x70 + 1));
    const auto *name = std::find_if(kKeyNames.begin(), kKeyNames.end(),
                                    [=](const KeyName &k) { return k.virtualKey == virtualKey; });
    if (name != kKeyNames.end())
        return name->caption;
    char number[16];
    std::snprintf(number, sizeof number, "key 0x%02X", virtualKey);
    return number;
}
