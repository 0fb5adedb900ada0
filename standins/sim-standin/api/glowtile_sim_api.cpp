// SPDX-License-Identifier: MIT
// The seven C functions of the simulation library, a thin layer over the handle table.
#include "simapi/glowtile_sim.h"

#include "standins/sim-standin/api/handle_table.h"
#include "standins/sim-standin/core/standin_info.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>

namespace {

gtbin::HandleTable &table() {
    static gtbin::HandleTable simulations;
    return simulations;
}

// What the info text tells of the last game: the one last given to Init, or a game that
// stopped with a fault since, so that the reason for an error picture can be read.
gtbin::LastGame &lastGame() {
    static gtbin::LastGame last;
    return last;
}

void remember(const gtbin::Simulation &sim, gtbin::LastGame::Result result) {
    lastGame() = {result, sim.name(), sim.failure()};
}

constexpr std::uint16_t idleStepMs = 20;

} // namespace

extern "C" {

uint32_t GLOWTILE_CALL GlowTileSimInit(const char *path) {
    auto sim = std::make_unique<gtbin::Simulation>(path, std::cerr);
    remember(*sim,
             sim->failed() ? gtbin::LastGame::Result::NotLoaded : gtbin::LastGame::Result::Loaded);
    return table().add(std::move(sim));
}

int32_t GLOWTILE_CALL GlowTileSimExit(uint32_t handle) {
    table().remove(handle);
    return 0;
}

uint16_t GLOWTILE_CALL GlowTileSimStep(uint32_t handle) {
    gtbin::Simulation *sim = table().find(handle);
    if (sim == nullptr) {
        return idleStepMs;
    }
    const bool wasRunning = !sim->failed();
    const std::uint16_t delay = sim->step();
    if (wasRunning && sim->failed()) {
        remember(*sim, gtbin::LastGame::Result::Stopped);
    }
    return delay;
}

uint16_t GLOWTILE_CALL GlowTileSimGetPicture(uint32_t handle, uint8_t *picture) {
    gtbin::Simulation *sim = table().find(handle);
    if (sim == nullptr || picture == nullptr) {
        return 0;
    }
    gtbin::Picture shown;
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
    const std::string text = gtbin::infoText(lastGame());
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return 0;
}

} // extern "C"
