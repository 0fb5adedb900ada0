// SPDX-License-Identifier: MIT
// Small pictures told apart by a letter, for tests that follow pictures through an output.
#pragma once

#include "frontend/picture/picture.h"

#include <cstddef>
#include <cstdint>

// A few LEDs at different places and brightnesses; '.' is all dark.
inline Picture picture(char name) {
    Picture p{};
    if (name == '.')
        return p;
    const int n = name - 'A' + 1;
    p[std::size_t((n * 37) % kLedCount)] = std::uint8_t(n % 16);
    p[std::size_t((n * 101 + 7) % kLedCount)] = 15;
    p[std::size_t(n)] = std::uint8_t(16 + n);
    return p;
}
