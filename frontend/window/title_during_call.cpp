// SPDX-License-Identifier: MIT
// The title shown inside a library call.
#include "frontend/window/title_during_call.h"

bool titleNeedsEventsNow(bool ownWindowShown, bool callRunning, bool tickUnderWay, bool callAway) {
    return ownWindowShown && callRunning && !tickUnderWay && !callAway;
}
