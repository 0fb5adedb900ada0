// SPDX-License-Identifier: MIT
// One tick of the step scheduler: run steps until one asks for a pause or 30 have run, with a
// picture update after each, and work out the time to the next tick.
#pragma once

#include "simlink/sim_functions.h"

#include <cstdint>

inline constexpr int kMaxStepsPerTick = 30;
inline constexpr int kMinTickIntervalMs = 10;

// Runs one tick and returns the interval in ms until the next one. updatePicture() is called
// once after every step, also after the step that asks for the pause.
template <typename UpdatePicture>
int runTick(GlowTileSimStepFn step, std::uint32_t handle, UpdatePicture &&updatePicture) {
    int delay = 0;
    for (int n = 1; n <= kMaxStepsPerTick; ++n) {
        delay = step(handle); // uint16_t: the delay is never negative
        updatePicture();
        if (delay != 0)
            break;
    }
    return delay < kMinTickIntervalMs ? kMinTickIntervalMs : delay;
}
