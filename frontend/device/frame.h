// SPDX-License-Identifier: MIT
// What the display device understands: the driver's link name, its two control codes and the
// packed frame of two LEDs per byte.
#pragma once

#include "simapi/led_count.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The Windows CTL_CODE macro: how a driver's control codes are built.
constexpr std::uint32_t ctlCode(std::uint32_t deviceType, std::uint32_t function,
                                std::uint32_t method, std::uint32_t access) {
    return deviceType << 16 | access << 14 | function << 2 | method;
}

inline constexpr std::uint32_t kFileDeviceUnknown = 0x22;
inline constexpr std::uint32_t kMethodBuffered = 0;
inline constexpr std::uint32_t kFileAnyAccess = 0;

// Carries one frame as its input.
inline constexpr std::uint32_t kFrameRequest =
    ctlCode(kFileDeviceUnknown, 0x10, kMethodBuffered, kFileAnyAccess);
// No input: tells the device the frame just sent is complete and may be shown.
inline constexpr std::uint32_t kEndOfFrameRequest =
    ctlCode(kFileDeviceUnknown, 0x20, kMethodBuffered, kFileAnyAccess);
static_assert(kFrameRequest == 0x00220040);
static_assert(kEndOfFrameRequest == 0x00220080);

inline constexpr const char *kDevicePath = "\\\\.\\GtUsb0";

inline constexpr std::size_t kFrameSize = kLedCount / 2;

using Frame = std::array<std::uint8_t, kFrameSize>;

// pixels: kLedCount brightness bytes, row by row. Byte i of the frame holds LED 2i in its
// high nibble and LED 2i+1 in its low nibble; only the low four bits of a pixel are kept.
Frame packFrame(const std::uint8_t *pixels);
