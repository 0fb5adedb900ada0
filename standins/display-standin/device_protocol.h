// SPDX-License-Identifier: MIT
// The display device as its driver presents it: the control codes it knows, its frame, and the
// status it answers to each request.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace standin {

inline constexpr std::uint32_t kFrameRequest = 0x00220040;
inline constexpr std::uint32_t kEndOfFrameRequest = 0x00220080;

inline constexpr std::size_t kColumns = 26;
inline constexpr std::size_t kRows = 20;
// Two LEDs per byte: the high nibble is the left one.
inline constexpr std::size_t kFrameSize = kColumns * kRows / 2;
using Frame = std::array<std::uint8_t, kFrameSize>;

// Statuses follow the Windows error codes a driver would give.
inline constexpr std::uint32_t kStatusSuccess = 0;
inline constexpr std::uint32_t kStatusInvalidFunction = 1;
inline constexpr std::uint32_t kStatusInvalidParameter = 87;
inline constexpr std::uint32_t kStatusBusy = 170;

// Every integer on the link is a little-endian 32-bit word.
inline constexpr std::size_t kWordSize = 4;

inline void putWord(std::uint32_t value, std::uint8_t *out) {
    for (std::size_t i = 0; i < kWordSize; ++i) {
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

inline std::uint32_t getWord(const std::uint8_t *in) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < kWordSize; ++i) {
        value |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    }
    return value;
}

enum class RequestKind { Frame, EndOfFrame, Refused };

struct Answer {
    RequestKind kind;
    std::uint32_t status;
};

// packet: the control code word followed by the request's input.
Answer answerRequest(const std::uint8_t *packet, std::size_t length);

} // namespace standin
