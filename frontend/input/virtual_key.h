// SPDX-License-Identifier: MIT
// The Windows virtual-key code of the physical key behind a Qt key event, whatever the modifiers.
#pragma once

#include <QStringView>

#include <cstdint>
#include <optional>

class QKeyEvent;

// What a platform's native key data means.
enum class NativeKeyScheme : std::uint8_t {
    None,    // nothing usable (offscreen, macOS, ...): only key() and the modifiers count
    Xkb,     // X11 and Wayland: native scan codes are Linux evdev codes + 8
    Windows, // native virtual keys are the codes themselves; scan codes are PC set 1
};

NativeKeyScheme nativeKeySchemeFor(QStringView platformName);

// nullopt when the event names no key this knows.
std::optional<std::uint16_t> windowsVirtualKey(const QKeyEvent &event, NativeKeyScheme scheme);

// As above, for the platform the application runs on.
std::optional<std::uint16_t> windowsVirtualKey(const QKeyEvent &event);
