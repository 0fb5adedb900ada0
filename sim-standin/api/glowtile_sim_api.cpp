// SPDX-License-Identifier: MIT
// The seven C functions of the simulation library, a thin layer over the handle table.
#include "simlink/glowtile_sim.h"

#include "sim-standin/api/handle_table.h"
#include "sim-standin/core/standin_info.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace {

// Keeps the running simulations in one table for the whole process, built on first use, and turns
// each handle a caller passes back into a simulation. Init adds an entry and Exit removes it; in
// between, steps, pictures and keys go to the simulation the handle finds. When it finds none, a
// step reports the idle delay, a picture request reports 0 and key changes are dropped.
gtbin::HandleTable &table() {
    static gtbin::HandleTable simulations;
    return simulations;
}

constexpr std::uint16_t idleStepMs = 20;

} // namespace

extern "C" {

uint32_t GLOWTILE_CALL GlowTileSimInit(const char *path) {
    return table().add(std::make_unique<gtbin::Simulation>(path, std::cerr));
}

int32_t GLOWTILE_CALL GlowTileSimExit(uint32_t handle) {
    table().remove(handle);
    return 0;
}

uint16_t GLOWTILE_CALL GlowTileSimStep(uint32_t handle) {
    gtbin::Simulation *sim = table().find(handle);
    return sim == nullptr ? idleStepMs : sim->step();
}

uint16_t GLOWTILE_CALL GlowTileSimGetPicture(uint32_t handle, uint8_t *picture) {
    gtbin::Simulation *sim = table().find(handle);
    if (sim == nullptr || picture == nullptr) {
        return 0;
    }
    gtbin::Picture shown;
    // With nothing to take, the caller's buffer is left untouched, so it keeps the picture copied
    // before.
    if (!sim->takePicture(shown)) {
        return 0;
    }
    std::memcpy(picture, shown.data(), shown.size());
    return 1;
}

int32_t GLOWTILE_CALL GlowTileSimSetKeyState(uint32_t handle, uint8_t keys) {
    if (gtbin::Simulation *sim = table().find(handle)) {
        sim->setKeys(keys);
    }
    return 0;
}

int32_t GLOWTILE_CALL GlowTileSimSetSnesKeyState(uint32_t handle, uint8_t pad, uint16_t state) {
    if (gtbin::Simulation *sim = table().find(handle)) {
        sim->setPad(pad, state);
    }
    return 0;
}

int32_t GLOWTILE_CALL GlowTileSimInfo(char *buffer, int32_t size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    // One byte stays reserved for the terminator: a size of 1 yields just the empty string, and
    // longer text is cut to fit.
    const std::size_t n = std::min(gtbin::standinInfo.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, gtbin::standinInfo.data(), n);
    buffer[n] = '\0';
    return 0;
}

} // extern "C"
