// SPDX-License-Identifier: MIT
// When the step timer fires: each tick is due its interval after the previous tick began, not
// after it ended, so a tick's own cost does not stretch the pace (at 10 ms a tick of 0.5 ms
// would otherwise make every gap 10.5 ms). The timers keep one repeating countdown running
// while the interval stays, and set it anew only when it changes; this class decides, the
// timers (Qt's, a timerfd) carry it out.
#pragma once

#include <chrono>
#include <optional>

class TickPace {
  public:
    using Time = std::chrono::steady_clock::time_point;

    // Fire after first, then every periodMs; a periodMs of 0 disarms the countdown.
    struct Arm {
        std::chrono::nanoseconds first{};
        int periodMs = 0;
        bool operator==(const Arm &) const = default;
    };

    // The countdown expired at now. True: run the tick handler, then call handled(). False:
    // no tick, and the countdown is to be armed as rearm says when it is set. An expiry more
    // than 1 ms sooner than the interval after the previous tick began (one that waited while a
    // tick ran) waits for the rest of it.
    bool fired(Time now, std::optional<Arm> &rearm);
    void handled() { inTick_ = false; }

    // The session's start(): the countdown to arm, or nothing when the one running keeps its
    // pace. The first start after a tick counts from that tick's beginning; any other from now.
    // An interval of 0 arms at once, every time.
    std::optional<Arm> start(int intervalMs, Time now);
    // The session's stop(). During a tick handler the countdown keeps its pace (expiries until
    // the next start() are dropped), so a tick ended later, on a worker, still counts from its
    // beginning; otherwise it is disarmed.
    std::optional<Arm> stop();

    bool active() const { return active_; }
    int interval() const { return interval_; }

  private:
    bool active_ = false;  // as the session sees it: started and not stopped
    bool running_ = false; // the countdown is armed, every periodMs_
    int periodMs_ = 0;
    int interval_ = 0;
    bool inTick_ = false;
    bool anchored_ = false; // the next start() counts from tickStart_
    bool ticked_ = false;   // tickStart_ holds a tick's beginning
    Time tickStart_{};
};
