// SPDX-License-Identifier: MIT
// The timer that paces the run. The session starts it again after every tick; tests drive
// ticks themselves through a fake.
#pragma once

#include <functional>

class StepTimer {
  public:
    virtual ~StepTimer() = default;

    // What runs when the countdown ends; the session sets it once.
    virtual void setTickHandler(std::function<void()> handler) = 0;
    // Starts the countdown afresh, also when it is running: the next tick comes intervalMs
    // after now, and the timer repeats at that interval until told otherwise. Called first
    // after a tick (also one stopped in its handler and ended later), it counts from that
    // tick's beginning instead, and is never sooner than that after it.
    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual int interval() const = 0;
};
