// SPDX-License-Identifier: MIT
// A step timer that only records: tests run ticks by calling fire().
#pragma once

#include "frontend/replay/manual_step_timer.h"

#include <vector>

class FakeStepTimer : public ManualStepTimer {
  public:
    // Every start() in order, with its interval.
    std::vector<int> starts;

    void start(int intervalMs) override {
        starts.push_back(intervalMs);
        ManualStepTimer::start(intervalMs);
    }
};
