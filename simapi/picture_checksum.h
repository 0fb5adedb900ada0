// SPDX-License-Identifier: MIT
// The checksum that a recording keeps of every new picture, so that a playback can tell the
// first step where its pictures depart from the recorded ones (also inside the library's host).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// 64-bit FNV-1a over the picture's bytes: a few lines anyone can write again in a test script,
// and quick enough to run on every picture of a fast playback. Not a defence against someone
// making a picture collide on purpose; it only needs to notice a game that changed.
constexpr std::uint64_t pictureChecksum(std::span<const std::uint8_t> bytes) {
    if constexpr (sizeof(void *) >= 8) {
        std::uint64_t hash = 0xcbf29ce484222325u;
        for (std::uint8_t b : bytes) {
            hash ^= b;
            hash *= 0x100000001b3u;
        }
        return hash;
    } else {
        // The same in 32-bit halves: the prime is 2^40 + 0x1b3, so one 32 by 32 multiply and
        // a shift do what a 32-bit build would take three multiplies for (the library's host
        // checks every picture of a checked playback this way).
        std::uint32_t low = 0x84222325u;
        std::uint32_t high = 0xcbf29ce4u;
        for (std::uint8_t b : bytes) {
            low ^= b;
            const std::uint64_t product = std::uint64_t(low) * 0x1b3u;
            high = high * 0x1b3u + (low << 8) + std::uint32_t(product >> 32);
            low = std::uint32_t(product);
        }
        return std::uint64_t(high) << 32 | low;
    }
}
