// SPDX-License-Identifier: MIT
// The benchmark's game: a simulation library whose every step asks for the next one at once
// and brings a new picture, after a fixed amount of work that stands for a game's step. Built
// with STEP_COST_MS it is a slow game instead: each step takes that long and asks for a 20 ms
// pause, so every tick is one step that costs the library STEP_COST_MS.
#include "simapi/glowtile_sim.h"

#include <cstdint>
#include <cstring>

#if defined(STEP_COST_MS)
#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#endif
#endif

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
#if defined(STEP_COST_MS)
#if defined(_WIN32)
    Sleep(STEP_COST_MS);
#else
    const timespec cost{0, STEP_COST_MS * 1'000'000L};
    nanosleep(&cost, nullptr);
#endif
    frame[state++ % GLOWTILE_PICTURE_SIZE] ^= 15;
    return 20;
#endif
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
