// SPDX-License-Identifier: MIT
// The step timer's pace: each tick due its interval after the previous one began.
#include "frontend/session/tick_pace.h"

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
    interval_ = intervalMs;
    active_ = true;
    if (intervalMs <= 0) {
        // No wait at all (fast forward as fast as it goes): each tick as soon as the event loop
        // looks, the countdown set anew every time rather than kept at a pace. A period of 0
        // would disarm; 1 ms is only there in case no start follows.
        anchored_ = false;
        running_ = true;
        periodMs_ = 1;
        return Arm{std::chrono::nanoseconds(0), 1};
    }
    const int period = intervalMs;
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
