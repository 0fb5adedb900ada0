// SPDX-License-Identifier: MIT
// Choosing the step timer.
#include "frontend/session/platform_step_timer.h"

#include "frontend/session/qt_step_timer.h"

#ifdef GLOWTILE_HAVE_TIMERFD
#include "frontend/session/timerfd_step_timer.h"
#endif

// Where timerfd support is built in it is tried first; a timer that is not valid() gives way to
// Qt's, so the result is never null.
std::unique_ptr<StepTimer> makePlatformStepTimer() {
#ifdef GLOWTILE_HAVE_TIMERFD
    auto timer = std::make_unique<TimerFdStepTimer>();
    if (timer->valid())
        return timer;
#endif
    return std::make_unique<QtStepTimer>();
}
