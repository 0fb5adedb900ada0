// SPDX-License-Identifier: MIT
// The time keys.
#include "rewind/time_controls.h"

#include "rewind/fast_forward.h"
#include "rewind/rewind_control.h"
#include "session/run_session.h"

// Sends the two time keys to fast-forward and rewind, and pausing to the session or, during a
// rewind, to the rewind.
TimeControls::TimeControls(RunSession &session, FastForward &fastForward, RewindControl &rewind)
    : session_(session), fastForward_(fastForward), rewind_(rewind) {}

bool TimeControls::key(std::uint16_t virtualKey, bool down) {
    if (virtualKey == kFastForwardKey)
        fastForward_.setKeyHeld(down);
    else if (virtualKey == kRewindKey && down)
        rewind_.startRewind();
    else if (virtualKey == kRewindKey)
        rewind_.endRewind();
    else
        return false;
    return true;
}

bool TimeControls::releaseKeys() {
    // With neither active there is nothing to let go, and the caller hears that time did not
    // change.
    if (!fastForward_.on() && !rewind_.rewinding())
        return false;
    fastForward_.setKeyHeld(false);
    rewind_.endRewind();
    return true;
}

void TimeControls::setPaused(bool paused) {
    // The session isn't touched here; the choice waits for the rewind's end.
    if (rewind_.rewinding())
        rewind_.setPausedAfter(paused);
    else if (paused)
        session_.pause();
    else
        session_.resume();
}
