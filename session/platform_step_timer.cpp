// SPDX-License-Identifier: MIT
// Choosing the step timer.
#include "session/platform_step_timer.h"

#include "session/qt_step_timer.h"

#ifdef GLOWTILE_HAVE_TIMERFD
#include "session/timerfd_step_timer.h"
#endif

// Tries the timerfd timer first where it is built in; if it is absent or not valid, Qt's timer
// serves instead.
std::unique_ptr<StepTimer> makePlatformStepTimer() {
#ifdef GLOWTILE_HAVE_TIMERFD
    auto timer = std::make_unique<TimerFdStepTimer>();
    if (timer->valid())
        return timer;
#endif
    return std::make_unique<QtStepTimer>();
}
