// SPDX-License-Identifier: MIT
// One tick of the step scheduler: run steps until one asks for a pause or 30 have run, with a
// picture update after each, and work out the time to the next tick.
#pragma once

#include "loop/picture.h"
#include "simapi/sim_functions.h"

#include <cstdint>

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

// The same tick over the whole table: showPicture(const Picture &) gets every new picture in
// order. A library in a host runs the tick there in one exchange (the host runs this very
// function in-process); the library sees the same calls in the same order either way.
template <typename ShowPicture>
int runTick(const SimFunctions &sim, std::uint32_t handle, ShowPicture &&showPicture) {
    if (sim.tick) {
        SimTickResult batch;
        sim.tick(handle, &batch);
        for (int i = 0; i < batch.pictureCount; ++i)
            showPicture(static_cast<const Picture &>(batch.pictures[static_cast<std::size_t>(i)]));
        return batch.interval;
    }
    Picture picture;
    return runTick(sim.step, handle, [&] {
        if (fetchPicture(sim, handle, picture))
            showPicture(static_cast<const Picture &>(picture));
    });
}
