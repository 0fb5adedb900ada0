// SPDX-License-Identifier: MIT
// The timer that paces the run. The session restarts it after every tick; tests drive ticks
// themselves through a fake.
#pragma once

#include <functional>

class StepTimer {
  public:
    virtual ~StepTimer() = default;

    // What runs when the countdown ends; the session sets it once.
    virtual void setTickHandler(std::function<void()> handler) = 0;
    // Starts the countdown afresh, also when it is running: the next tick comes intervalMs
    // after now, and the timer repeats at that interval until told otherwise.
    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual int interval() const = 0;
};
