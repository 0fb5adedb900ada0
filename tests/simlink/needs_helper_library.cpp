// SPDX-License-Identifier: MIT
// A simulation library that imports a helper DLL, to see the binding name the helper when it
// is missing.
#include "simapi/glowtile_sim.h"

extern "C" __declspec(dllimport) int glowtileTestHelper();

extern "C" {
GLOWTILE_EXPORT uint32_t GlowTileSimInit(const char *) {
    return static_cast<uint32_t>(glowtileTestHelper());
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
GLOWTILE_EXPORT int32_t GlowTileSimInfo(char *buffer, int32_t size) {
    if (size > 0)
        buffer[0] = 0;
    return 0;
}
}
