// SPDX-License-Identifier: MIT
// A simulation library that lacks GlowTileSimInfo, to see the binding refuse it.
#include "simapi/glowtile_sim.h"

extern "C" {
GLOWTILE_EXPORT uint32_t GlowTileSimInit(const char *) {
    return 1;
}
GLOWTILE_EXPORT int32_t GlowTileSimExit(uint32_t) {
    return 0;
}
GLOWTILE_EXPORT uint16_t GlowTileSimStep(uint32_t) {
    return 20;
}
GLOWTILE_EXPORT uint16_t GlowTileSimGetPicture(uint32_t, uint8_t *) {
    return 0;
}
GLOWTILE_EXPORT int32_t GlowTileSimSetKeyState(uint32_t, uint8_t) {
    return 0;
}
GLOWTILE_EXPORT int32_t GlowTileSimSetSnesKeyState(uint32_t, uint8_t, uint16_t) {
    return 0;
}
}
