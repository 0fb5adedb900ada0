// SPDX-License-Identifier: MIT
// The step timer on Linux: a timerfd watched by the event loop. Qt's own timers round every
// wait up to a whole millisecond from whenever the loop last looked, so work done after a
// tick (painting) would make the next tick late by up to that long; a timerfd wakes the loop
// at its deadline to the microsecond. Paced as TickPace says.
#pragma once

#include "frontend/session/paced_step_timer.h"

#include <memory>

class QSocketNotifier;

class TimerFdStepTimer : public PacedStepTimer {
  public:
    TimerFdStepTimer();
    ~TimerFdStepTimer() override;
    TimerFdStepTimer(const TimerFdStepTimer &) = delete;
    TimerFdStepTimer &operator=(const TimerFdStepTimer &) = delete;

    // False when the system gave no timer; nothing then ever ticks.
    bool valid() const { return fd_ >= 0; }

  private:
    void arm(const TickPace::Arm &arm) override;
    void readExpiry();

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};
