// SPDX-License-Identifier: MIT
// The program's Qt step timer with a word each time it fires, for tests that wait on the event
// loop until the run has ticked enough.
#pragma once

#include "frontend/session/qt_step_timer.h"

#include <functional>

class CountingTimer : public QtStepTimer {
  public:
    // Called after each tick's handler.
    std::function<void()> fired;
    void setTickHandler(std::function<void()> handler) override {
        QtStepTimer::setTickHandler([this, handler = std::move(handler)] {
            if (handler)
                handler();
            if (fired)
                fired();
        });
    }
};
