// SPDX-License-Identifier: MIT
// When changed LEDs are painted. The screen shows at most one picture per refresh: a game that
// ticks faster has its LEDs painted once per refresh, in the last tick's colours; otherwise they
// are painted at once, rather than at the toolkit's next update.
#pragma once

#include <optional>

class RepaintPacer {
  public:
    // The refresh period in whole milliseconds for a screen's refresh rate in Hz, rounded down
    // so that a game in step with the screen is painted on every tick; rates a screen cannot
    // have count as 60 Hz.
    static int periodMs(double refreshRate);

    // After a tick that changed LEDs, at nowMs on a monotonic clock: how long to wait before
    // painting them, 0 for at once.
    int waitBeforePaint(long long nowMs, int periodMs) const;
    // The changed LEDs were painted at nowMs.
    void painted(long long nowMs) { lastPaint_ = nowMs; }

  private:
    std::optional<long long> lastPaint_;
};
