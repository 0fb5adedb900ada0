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
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (std::uint8_t b : bytes) {
        hash ^= b;
        hash *= 0x100000001b3u;
    }
    return hash;
}
