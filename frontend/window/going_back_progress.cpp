// SPDX-License-Identifier: MIT
// The going-back progress bar's pace.
#include "frontend/window/going_back_progress.h"

// Decides after each replayed tick whether the bar closes, stays or is redrawn. The test for the
// end comes first and also keeps step above zero for the division: 300 of 1200 steps give 250 of
// kScale.
GoingBackProgress::Bar GoingBackProgress::update(std::uint64_t steps, std::uint64_t step,
                                                 std::int64_t nowMs) {
    if (steps >= step) {
        open_ = false;
        return Bar::Close;
    }
    if (open_ && nowMs - shownAt_ < kGapMs)
        return Bar::Keep;
    open_ = true;
    shownAt_ = nowMs;
    value_ = int(steps * kScale / step);
    return Bar::Show;
}
