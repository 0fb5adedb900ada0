// SPDX-License-Identifier: MIT
// What the platform's step timers share: the pace (TickPace), the tick handler and what an
// expiry does (the tick, or the countdown set anew). Each timer only sets its own countdown.
#pragma once

#include "frontend/session/step_timer.h"
#include "frontend/session/tick_pace.h"

#include <optional>

class PacedStepTimer : public StepTimer {
  public:
    void setTickHandler(std::function<void()> handler) override { handler_ = std::move(handler); }
    void start(int intervalMs) override;
    void stop() override;
    bool isActive() const override { return pace_.active(); }
    int interval() const override { return pace_.interval(); }

  protected:
    // The countdown ended: the tick runs, or the countdown is set anew as the pace says.
    void expired();
    // Sets the countdown: after arm.first, then every arm.periodMs (0 disarms it).
    virtual void arm(const TickPace::Arm &arm) = 0;

  private:
    void armIf(const std::optional<TickPace::Arm> &arm);

    TickPace pace_;
    std::function<void()> handler_;
};
