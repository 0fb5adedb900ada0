// SPDX-License-Identifier: MIT
// A simulation library with a DLL of its own, as the makers' kind have: Info tells which copy
// of the helper the loader found, the path Init was handed and whether that path opens.
#include "simapi/glowtile_sim.h"

#include <windows.h>

#include <cstdio>
#include <string>

extern "C" const char *glowtileHelperWhere();

namespace {

std::string lastPath;
bool lastOpened = false;

} // namespace

extern "C" {
GLOWTILE_EXPORT uint32_t GLOWTILE_CALL GlowTileSimInit(const char *path) {
    lastPath = path;
    const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    lastOpened = file != INVALID_HANDLE_VALUE;
    if (lastOpened)
        CloseHandle(file);
    return 1;
}
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimExit(uint32_t) {
    return 0;
}
GLOWTILE_EXPORT uint16_t GLOWTILE_CALL GlowTileSimStep(uint32_t) {
    return 20;
}
GLOWTILE_EXPORT uint16_t GLOWTILE_CALL GlowTileSimGetPicture(uint32_t, uint8_t *) {
    return 0;
}
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimSetKeyState(uint32_t, uint8_t) {
    return 0;
}
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimSetSnesKeyState(uint32_t, uint8_t, uint16_t) {
    return 0;
}
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimInfo(char *buffer, int32_t size) {
    std::snprintf(buffer, static_cast<std::size_t>(size), "helper=%s opened=%d path=%s",
                  glowtileHelperWhere(), lastOpened ? 1 : 0, lastPath.c_str());
    return 0;
}
}
