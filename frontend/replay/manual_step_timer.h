// SPDX-License-Identifier: MIT
// A step timer that never fires by itself: a headless playback runs its ticks one after the
// other, and the game's clock advances by the pauses the game asks for, not by waiting them.
// Its owner may still run the tick handler by hand (the tests' timer does).
#pragma once

#include "frontend/session/step_timer.h"

#include <functional>

class ManualStepTimer : public StepTimer {
  public:
    void setTickHandler(std::function<void()> handler) override { handler_ = std::move(handler); }
    void start(int intervalMs) override {
        interval_ = intervalMs;
        active_ = true;
    }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }
    int interval() const override { return interval_; }

    // The countdown ends, whether or not the timer is running.
    void fire() {
        if (handler_)
            handler_();
    }

  private:
    std::function<void()> handler_;
    int interval_ = 0;
    bool active_ = false;
};
