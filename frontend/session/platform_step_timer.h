// SPDX-License-Identifier: MIT
// The step timer of the platform the program runs on: a timerfd on Linux, Qt's precise timer
// elsewhere.
#pragma once

#include "frontend/session/step_timer.h"

#include <memory>

std::unique_ptr<StepTimer> makePlatformStepTimer();
