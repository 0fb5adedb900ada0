// SPDX-License-Identifier: MIT
// The step timer's pace: each tick due its interval after the previous one began.
#include "session/tick_pace.h"

#include <algorithm>

namespace {

constexpr std::chrono::milliseconds kLeeway{1};

} // namespace

bool TickPace::fired(Time now, std::optional<Arm> &rearm) {
    rearm.reset();
    if (!active_) {
        // Held through a tick that has not ended yet: it outlasted its interval, so that
        // expiry is dropped, and the next start() arms afresh from the tick's beginning.
        running_ = false;
        rearm = Arm{};
        return false;
    }
    // A repeating countdown keeps its schedule, so an expiry a little early makes up for a late
    // one before it; the timers count whole ms (Windows' own), hence the leeway of one.
    const Time due = tickStart_ + std::chrono::milliseconds(periodMs_);
    if (ticked_ && now < due - kLeeway) {
        rearm = Arm{due - now, periodMs_};
        return false;
    }
    ticked_ = true;
    tickStart_ = now;
    anchored_ = true;
    inTick_ = true;
    return true;
}

std::optional<TickPace::Arm> TickPace::start(int intervalMs, Time now) {
    // A timer of 0 ms would never be armed; the session never asks for less than 10.
    const int period = std::max(intervalMs, 1);
    interval_ = intervalMs;
    active_ = true;
    const bool fromTick = anchored_;
    anchored_ = false;
    if (fromTick && running_ && periodMs_ == period)
        return std::nullopt;
    std::chrono::nanoseconds first = std::chrono::milliseconds(period);
    if (fromTick)
        first = std::max(std::chrono::nanoseconds(0), tickStart_ + first - now);
    running_ = true;
    periodMs_ = period;
    return Arm{first, period};
}

std::optional<TickPace::Arm> TickPace::stop() {
    active_ = false;
    if (inTick_)
        return std::nullopt;
    anchored_ = false;
    running_ = false;
    return Arm{};
}
