// SPDX-License-Identifier: MIT
// A step timer that never fires by itself: a headless playback runs its ticks one after the
// other, and the game's clock advances by the pauses the game asks for, not by waiting them.
#pragma once

#include "session/step_timer.h"

class ManualStepTimer : public StepTimer {
  public:
    void setTickHandler(std::function<void()>) override {}
    void start(int intervalMs) override {
        interval_ = intervalMs;
        active_ = true;
    }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }
    int interval() const override { return interval_; }

  private:
    int interval_ = 0;
    bool active_ = false;
};
