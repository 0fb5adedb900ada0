// SPDX-License-Identifier: MIT
// One tick of the step scheduler: run steps until one asks for a pause or 30 have run, with a
// picture update after each, and work out the time to the next tick.
#pragma once

#include "loop/picture.h"
#include "simapi/sim_functions.h"

#include <cstdint>

inline constexpr int kMinTickIntervalMs = 10;

// Runs one tick and returns the interval in ms until the next one. updatePicture() is called
// once after every step, also after the step that asks for the pause. A tick of fewer than 30
// steps at most (maxSteps) ends after its last step as if that step had asked for no pause.
template <typename UpdatePicture>
int runTick(GlowTileSimStepFn step, std::uint32_t handle, UpdatePicture &&updatePicture,
            int maxSteps = kMaxStepsPerTick) {
    int delay = 0;
    for (int n = 1; n <= maxSteps; ++n) {
        delay = step(handle); // uint16_t: the delay is never negative
        updatePicture();
        if (delay != 0)
            break;
    }
    return delay < kMinTickIntervalMs ? kMinTickIntervalMs : delay;
}

struct TickSteps {
    int interval = 0;
    int steps = 0;
};

// The same tick over the whole table: showPicture(const Picture &, int step) gets every new
// picture in order with the step of the tick it came after (1 for the first). A library in a
// host runs the tick there in one exchange (the host runs the function above in-process); the
// library sees the same calls in the same order either way.
template <typename ShowPicture>
TickSteps runCountedTick(const SimFunctions &sim, std::uint32_t handle, int maxSteps,
                         ShowPicture &&showPicture) {
    if (sim.tick) {
        SimTickResult batch;
        sim.tick(handle, maxSteps, &batch);
        for (int i = 0; i < batch.pictureCount; ++i) {
            const auto at = static_cast<std::size_t>(i);
            showPicture(static_cast<const Picture &>(batch.pictures[at]),
                        int(batch.pictureSteps[at]));
        }
        return {batch.interval, batch.steps};
    }
    Picture picture;
    int steps = 0;
    const int interval = runTick(
        sim.step, handle,
        [&] {
            ++steps;
            if (fetchPicture(sim, handle, picture))
                showPicture(static_cast<const Picture &>(picture), steps);
        },
        maxSteps);
    return {interval, steps};
}

// A whole tick of up to 30 steps; showPicture(const Picture &) gets every new picture in order.
template <typename ShowPicture>
int runTick(const SimFunctions &sim, std::uint32_t handle, ShowPicture &&showPicture) {
    return runCountedTick(sim, handle, kMaxStepsPerTick,
                          [&](const Picture &picture, int) { showPicture(picture); })
        .interval;
}
