// SPDX-License-Identifier: MIT
// The step timer on Qt's event loop.
#pragma once

#include "session/step_timer.h"

#include <QTimer>

// Passes each timeout of a repeating QTimer to the handler, which may be empty or set while the
// timer runs; start() on a running timer begins the countdown afresh.
class QtStepTimer : public StepTimer {
  public:
    QtStepTimer();

    void setTickHandler(std::function<void()> handler) override { handler_ = std::move(handler); }
    void start(int intervalMs) override { timer_.start(intervalMs); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }
    int interval() const override { return timer_.interval(); }

  private:
    QTimer timer_;
    std::function<void()> handler_;
};
