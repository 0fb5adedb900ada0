// SPDX-License-Identifier: MIT
// Qt keys and native scan codes translated to Windows virtual-key codes.
#include "frontend/input/virtual_key.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <algorithm>
#include <array>

namespace {

struct KeyRange {
    Qt::Key first;
    Qt::Key last;
    std::uint16_t firstCode;
};

struct KeyCode {
    Qt::Key key;
    std::uint16_t code;
};

struct ScanCode {
    std::uint16_t pcScanCode; // PC set 1, the numbering evdev also uses for these keys
    std::uint16_t code;
};

// Keys marked with Qt::KeypadModifier that Windows tells apart from their main-keyboard twins.
// The keypad's navigation keys (NumLock off) and Enter share the main keys' codes. Layouts with
// a decimal comma put a comma on the decimal key.
static constexpr std::array kKeypadRanges = {
    KeyRange{Qt::Key_0, Qt::Key_9, 0x60},
};
static constexpr std::array kKeypadKeys = {
    KeyCode{Qt::Key_Asterisk, 0x6A}, KeyCode{Qt::Key_Plus, 0x6B},  KeyCode{Qt::Key_Minus, 0x6D},
    KeyCode{Qt::Key_Period, 0x6E},   KeyCode{Qt::Key_Comma, 0x6E}, KeyCode{Qt::Key_Slash, 0x6F},
};

static constexpr std::array kRanges = {
    KeyRange{Qt::Key_A, Qt::Key_Z, 0x41},
    KeyRange{Qt::Key_0, Qt::Key_9, 0x30},
    KeyRange{Qt::Key_F1, Qt::Key_F24, 0x70},
};
static constexpr std::array kKeys = {
    KeyCode{Qt::Key_Backspace, 0x08},
    KeyCode{Qt::Key_Tab, 0x09},
    KeyCode{Qt::Key_Backtab, 0x09}, // Shift+Tab
    KeyCode{Qt::Key_Clear, 0x0C},   // keypad 5 with NumLock off
    KeyCode{Qt::Key_Return, 0x0D},
    KeyCode{Qt::Key_Enter, 0x0D},
    KeyCode{Qt::Key_Shift, 0x10},
    KeyCode{Qt::Key_Control, 0x11},
    KeyCode{Qt::Key_Alt, 0x12},
    KeyCode{Qt::Key_AltGr, 0x12},
    KeyCode{Qt::Key_Pause, 0x13},
    KeyCode{Qt::Key_CapsLock, 0x14},
    KeyCode{Qt::Key_Escape, 0x1B},
    KeyCode{Qt::Key_Space, 0x20},
    KeyCode{Qt::Key_PageUp, 0x21},
    KeyCode{Qt::Key_PageDown, 0x22},
    KeyCode{Qt::Key_End, 0x23},
    KeyCode{Qt::Key_Home, 0x24},
    KeyCode{Qt::Key_Left, 0x25},
    KeyCode{Qt::Key_Up, 0x26},
    KeyCode{Qt::Key_Right, 0x27},
    KeyCode{Qt::Key_Down, 0x28},
    KeyCode{Qt::Key_Print, 0x2C},
    KeyCode{Qt::Key_SysReq, 0x2C}, // Alt+Print
    KeyCode{Qt::Key_Insert, 0x2D},
    KeyCode{Qt::Key_Delete, 0x2E},
    KeyCode{Qt::Key_Meta, 0x5B},
    KeyCode{Qt::Key_Super_L, 0x5B},
    KeyCode{Qt::Key_Super_R, 0x5C},
    KeyCode{Qt::Key_Menu, 0x5D},
    KeyCode{Qt::Key_NumLock, 0x90},
    KeyCode{Qt::Key_ScrollLock, 0x91},
    // Punctuation keys, named after the characters they type on a US layout, plain and shifted.
    KeyCode{Qt::Key_Semicolon, 0xBA},
    KeyCode{Qt::Key_Colon, 0xBA},
    KeyCode{Qt::Key_Equal, 0xBB},
    KeyCode{Qt::Key_Plus, 0xBB},
    KeyCode{Qt::Key_Comma, 0xBC},
    KeyCode{Qt::Key_Less, 0xBC},
    KeyCode{Qt::Key_Minus, 0xBD},
    KeyCode{Qt::Key_Underscore, 0xBD},
    KeyCode{Qt::Key_Period, 0xBE},
    KeyCode{Qt::Key_Greater, 0xBE},
    KeyCode{Qt::Key_Slash, 0xBF},
    KeyCode{Qt::Key_Question, 0xBF},
    KeyCode{Qt::Key_QuoteLeft, 0xC0},
    KeyCode{Qt::Key_AsciiTilde, 0xC0},
    KeyCode{Qt::Key_BracketLeft, 0xDB},
    KeyCode{Qt::Key_BraceLeft, 0xDB},
    KeyCode{Qt::Key_Backslash, 0xDC},
    KeyCode{Qt::Key_Bar, 0xDC},
    KeyCode{Qt::Key_BracketRight, 0xDD},
    KeyCode{Qt::Key_BraceRight, 0xDD},
    KeyCode{Qt::Key_Apostrophe, 0xDE},
    KeyCode{Qt::Key_QuoteDbl, 0xDE},
    // Shifted top-row digits on a US layout, for platforms whose scan codes say nothing.
    KeyCode{Qt::Key_Exclam, 0x31},
    KeyCode{Qt::Key_At, 0x32},
    KeyCode{Qt::Key_NumberSign, 0x33},
    KeyCode{Qt::Key_Dollar, 0x34},
    KeyCode{Qt::Key_Percent, 0x35},
    KeyCode{Qt::Key_AsciiCircum, 0x36},
    KeyCode{Qt::Key_Ampersand, 0x37},
    KeyCode{Qt::Key_Asterisk, 0x38},
    KeyCode{Qt::Key_ParenLeft, 0x39},
    KeyCode{Qt::Key_ParenRight, 0x30},
};

// Keys Windows names by their place on the keyboard, whatever character the layout puts there:
// the top-row digits (shifted, or on layouts such as AZERTY) and the extra key of ISO keyboards.
static constexpr std::array kPlacedKeys = {
    ScanCode{0x02, 0x31}, ScanCode{0x03, 0x32}, ScanCode{0x04, 0x33}, ScanCode{0x05, 0x34},
    ScanCode{0x06, 0x35}, ScanCode{0x07, 0x36}, ScanCode{0x08, 0x37}, ScanCode{0x09, 0x38},
    ScanCode{0x0A, 0x39}, ScanCode{0x0B, 0x30}, ScanCode{0x56, 0xE2},
};

// Letter keys by place, for layouts whose letters are not Latin (Cyrillic, Greek, ...), where
// Windows gives the letter of the same place on a US keyboard.
static constexpr std::array kLetterPlaces = {
    ScanCode{0x10, 'Q'}, ScanCode{0x11, 'W'}, ScanCode{0x12, 'E'}, ScanCode{0x13, 'R'},
    ScanCode{0x14, 'T'}, ScanCode{0x15, 'Y'}, ScanCode{0x16, 'U'}, ScanCode{0x17, 'I'},
    ScanCode{0x18, 'O'}, ScanCode{0x19, 'P'}, ScanCode{0x1E, 'A'}, ScanCode{0x1F, 'S'},
    ScanCode{0x20, 'D'}, ScanCode{0x21, 'F'}, ScanCode{0x22, 'G'}, ScanCode{0x23, 'H'},
    ScanCode{0x24, 'J'}, ScanCode{0x25, 'K'}, ScanCode{0x26, 'L'}, ScanCode{0x2C, 'Z'},
    ScanCode{0x2D, 'X'}, ScanCode{0x2E, 'C'}, ScanCode{0x2F, 'V'}, ScanCode{0x30, 'B'},
    ScanCode{0x31, 'N'}, ScanCode{0x32, 'M'},
};

template <std::size_t R, std::size_t K>
std::optional<std::uint16_t> fromKey(int key, const std::array<KeyRange, R> &ranges,
                                     const std::array<KeyCode, K> &keys) {
    for (const KeyRange &range : ranges) {
        if (key >= range.first && key <= range.last)
            return static_cast<std::uint16_t>(range.firstCode + (key - range.first));
    }
    const auto *entry =
        std::find_if(keys.begin(), keys.end(), [=](const KeyCode &k) { return k.key == key; });
    if (entry == keys.end())
        return std::nullopt;
    return entry->code;
}

template <std::size_t N>
std::optional<std::uint16_t> fromScanCode(std::optional<std::uint32_t> pcScanCode,
                                          const std::array<ScanCode, N> &table) {
    if (!pcScanCode)
        return std::nullopt;
    const auto *entry = std::find_if(
        table.begin(), table.end(), [=](const ScanCode &s) { return s.pcScanCode == *pcScanCode; });
    if (entry == table.end())
        return std::nullopt;
    return entry->code;
}

std::optional<std::uint32_t> pcScanCode(quint32 nativeScanCode, NativeKeyScheme scheme) {
    constexpr quint32 kXkbOffset = 8; // X keycodes start at 8, evdev codes at 0
    switch (scheme) {
    case NativeKeyScheme::Xkb:
        if (nativeScanCode < kXkbOffset)
            return std::nullopt;
        return nativeScanCode - kXkbOffset;
    case NativeKeyScheme::Windows:
        if (nativeScanCode == 0)
            return std::nullopt;
        return nativeScanCode;
    case NativeKeyScheme::None:
        break;
    }
    return std::nullopt;
}

} // namespace

NativeKeyScheme nativeKeySchemeFor(QStringView platformName) {
    if (platformName == u"xcb" || platformName.startsWith(u"wayland"))
        return NativeKeyScheme::Xkb;
    if (platformName == u"windows")
        return NativeKeyScheme::Windows;
    return NativeKeyScheme::None;
}

std::optional<std::uint16_t> windowsVirtualKey(const QKeyEvent &event, NativeKeyScheme scheme) {
    if (scheme == NativeKeyScheme::Windows) {
        const quint32 native = event.nativeVirtualKey();
        if (native > 0 && native < 0xFF)
            return static_cast<std::uint16_t>(native);
    }
    const int key = event.key();
    if (event.modifiers() & Qt::KeypadModifier) {
        if (auto code = fromKey(key, kKeypadRanges, kKeypadKeys))
            return code;
    } else {
        // Checked before key(), which names the character typed rather than the key.
        if (auto code = fromScanCode(pcScanCode(event.nativeScanCode(), scheme), kPlacedKeys))
            return code;
    }
    if (auto code = fromKey(key, kRanges, kKeys))
        return code;
    return fromScanCode(pcScanCode(event.nativeScanCode(), scheme), kLetterPlaces);
}

std::optional<std::uint16_t> windowsVirtualKey(const QKeyEvent &event) {
    return windowsVirtualKey(event, nativeKeySchemeFor(QGuiApplication::platformName()));
}
