// SPDX-License-Identifier: MIT
// The step timer on Qt's event loop.
#include "session/qt_step_timer.h"

QtStepTimer::QtStepTimer() {
    // A coarse timer may move a tick by several ms; the game asks for its pace to the ms.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (handler_)
            handler_();
    });
}
