// SPDX-License-Identifier: MIT
// The platform's step timers, paced alike.
#include "frontend/session/paced_step_timer.h"

#include <chrono>

void PacedStepTimer::start(int intervalMs) {
    armIf(pace_.start(intervalMs, std::chrono::steady_clock::now()));
}

void PacedStepTimer::stop() {
    armIf(pace_.stop());
}

void PacedStepTimer::expired() {
    std::optional<TickPace::Arm> rearm;
    if (pace_.fired(std::chrono::steady_clock::now(), rearm)) {
        if (handler_)
            handler_();
        pace_.handled();
        return;
    }
    armIf(rearm);
}

void PacedStepTimer::armIf(const std::optional<TickPace::Arm> &arm) {
    // Nothing: the countdown under way keeps its pace.
    if (arm)
        this->arm(*arm);
}
