// SPDX-License-Identifier: MIT
// The benchmark's game: a simulation library whose every step asks for the next one at once
// and brings a new picture, after a fixed amount of work that stands for a game's step.
#include "simapi/glowtile_sim.h"

#include <cstdint>
#include <cstring>

namespace {

std::uint32_t state = 1;
std::uint8_t frame[GLOWTILE_PICTURE_SIZE];

} // namespace

extern "C" {
GLOWTILE_EXPORT uint32_t GLOWTILE_CALL GlowTileSimInit(const char *) {
    state = 1;
    return 1;
}
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimExit(uint32_t) {
    return 0;
}
GLOWTILE_EXPORT uint16_t GLOWTILE_CALL GlowTileSimStep(uint32_t) {
    for (int round = 0; round < 8; ++round)
        for (std::uint8_t &led : frame) {
            state = state * 1664525u + 1013904223u;
            led = static_cast<std::uint8_t>(state >> 28);
        }
    return 0;
}
GLOWTILE_EXPORT uint16_t GLOWTILE_CALL GlowTileSimGetPicture(uint32_t, uint8_t *picture) {
    std::memcpy(picture, frame, sizeof frame);
    return 1;
}
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimSetKeyState(uint32_t, uint8_t) {
    return 0;
}
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimSetSnesKeyState(uint32_t, uint8_t, uint16_t) {
    return 0;
}
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimInfo(char *buffer, int32_t size) {
    if (size > 0)
        buffer[0] = 0;
    return 0;
}
}
