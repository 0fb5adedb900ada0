// SPDX-License-Identifier: MIT
// The pace of the LEDs' painting.
#include "frontend/window/repaint_pacer.h"

// Paces paints by the time left in a refresh period: at 60 Hz that is 16 ms, so 10 ms after a
// paint the wait is 6.
int RepaintPacer::periodMs(double refreshRate) {
    return refreshRate >= 24 && refreshRate <= 1000 ? int(1000 / refreshRate) : 16;
}

int RepaintPacer::waitBeforePaint(long long nowMs, int periodMs) const {
    if (!lastPaint_)
        return 0;
    const long long since = nowMs - *lastPaint_;
    return since >= periodMs ? 0 : int(periodMs - since);
}
