// SPDX-License-Identifier: MIT
// The step timer on Qt's event loop (the one of Windows): Qt's precise timers, a repeating
// one that keeps the pace from tick to tick and a single shot that leads into it when the
// interval changes. On Windows it also keeps the system's timer at 1 ms while it lives.
#pragma once

#include "frontend/session/paced_step_timer.h"

#include <QTimer>

class QtStepTimer : public PacedStepTimer {
  public:
    QtStepTimer();
    ~QtStepTimer() override;
    QtStepTimer(const QtStepTimer &) = delete;
    QtStepTimer &operator=(const QtStepTimer &) = delete;

  private:
    void arm(const TickPace::Arm &arm) override;

    QTimer lead_;
    QTimer every_;
    int periodMs_ = 0;
};
