// SPDX-License-Identifier: MIT
// The held actions on the game's time.
#include "frontend/rewind/time_controls.h"

#include "frontend/rewind/fast_forward.h"
#include "frontend/rewind/rewind_control.h"
#include "frontend/session/run_session.h"

// Passes held keys and pause choices on to fast forward, rewind and the session, and keeps no
// state of its own: what is active is asked of them at each call.
TimeControls::TimeControls(RunSession &session, FastForward &fastForward, RewindControl &rewind)
    : session_(session), fastForward_(fastForward), rewind_(rewind) {}

void TimeControls::hold(HeldAction action, bool held) {
    switch (action) {
    case HeldAction::FastForward:
        fastForward_.setKeyHeld(held);
        break;
    case HeldAction::Rewind:
        if (held)
            rewind_.startRewind();
        else
            rewind_.endRewind();
        break;
    }
}

// Reads the state before letting go, so the answer tells what was active on entry; one active is
// enough to release both.
bool TimeControls::releaseKeys() {
    if (!fastForward_.on() && !rewind_.rewinding())
        return false;
    fastForward_.setKeyHeld(false);
    rewind_.endRewind();
    return true;
}

void TimeControls::setPaused(bool paused) {
    // During a rewind the session itself is left alone, for a resume too.
    if (rewind_.rewinding())
        rewind_.setPausedAfter(paused);
    else if (paused)
        session_.pause();
    else
        session_.resume();
}
