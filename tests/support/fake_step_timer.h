// SPDX-License-Identifier: MIT
// A step timer that only records: tests run ticks by calling fire().
#pragma once

#include "session/step_timer.h"

#include <functional>
#include <vector>

class FakeStepTimer : public StepTimer {
  public:
    // Every start() in order, with its interval.
    std::vector<int> starts;

    void setTickHandler(std::function<void()> handler) override { handler_ = std::move(handler); }
    void start(int intervalMs) override {
        starts.push_back(intervalMs);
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
