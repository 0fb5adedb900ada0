// SPDX-License-Identifier: MIT
// The one table through which the front end reaches the simulation library. The binding fills
// it from the loaded library or from the library host; tests fill it with fakes.
#pragma once

#include "simapi/glowtile_sim.h"

#include <array>
#include <cstdint>

// Steps per tick at most; the host's batched tick needs the same bound as the scheduler.
inline constexpr int kMaxStepsPerTick = 30;

// What one batched tick brought: the interval until the next tick and the new pictures of its
// steps, in order (steps without a new picture leave no entry), each with the step of the tick
// it came after (1 for the first).
struct SimTickResult {
    int interval = 0;
    int steps = 0;
    int pictureCount = 0;
    std::array<std::array<std::uint8_t, GLOWTILE_PICTURE_SIZE>, kMaxStepsPerTick> pictures{};
    std::array<std::uint8_t, kMaxStepsPerTick> pictureSteps{};
};

// A whole tick in one call: exactly the Step and GetPicture calls the scheduler would make,
// for at most maxSteps steps (1 to 30; a playback ends a tick where a recorded key is due).
using SimTickFn = void (*)(std::uint32_t handle, int maxSteps, SimTickResult *result);
// nullptr while the library can be used; once it cannot (its host stopped, crashed, hung or
// answered nonsense) a message for the user, the same one until the next GlowTileSimInit.
using SimFaultFn = const char *(*)();

struct SimFunctions {
    GlowTileSimInitFn init = nullptr;
    GlowTileSimExitFn exit = nullptr;
    GlowTileSimStepFn step = nullptr;
    GlowTileSimGetPictureFn getPicture = nullptr;
    GlowTileSimSetKeyStateFn setKeyState = nullptr;
    GlowTileSimSetSnesKeyStateFn setSnesKeyState = nullptr;
    GlowTileSimInfoFn info = nullptr;
    // Optional, set by the hosted binding only; an in-process library leaves them empty.
    SimTickFn tick = nullptr;
    SimFaultFn fault = nullptr;
};
