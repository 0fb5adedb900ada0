// SPDX-License-Identifier: MIT
// The step timer on Qt's event loop (the one of Windows): Qt's precise timers, a repeating
// one that keeps the pace from tick to tick and a single shot that leads into it when the
// interval changes. On Windows it also keeps the system's timer at 1 ms while it lives.
#pragma once

#include "session/step_timer.h"
#include "session/tick_pace.h"

#include <QTimer>

class QtStepTimer : public StepTimer {
  public:
    QtStepTimer();
    ~QtStepTimer() override;
    QtStepTimer(const QtStepTimer &) = delete;
    QtStepTimer &operator=(const QtStepTimer &) = delete;

    void setTickHandler(std::function<void()> handler) override { handler_ = std::move(handler); }
    void start(int intervalMs) override;
    void stop() override;
    bool isActive() const override { return pace_.active(); }
    int interval() const override { return pace_.interval(); }

  private:
    void arm(const std::optional<TickPace::Arm> &arm);
    void expired();

    QTimer lead_;
    QTimer every_;
    TickPace pace_;
    int periodMs_ = 0;
    std::function<void()> handler_;
};
