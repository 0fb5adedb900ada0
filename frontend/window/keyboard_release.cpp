// SPDX-License-Identifier: MIT
// The keys let go when the keyboard goes elsewhere.
#include "frontend/window/keyboard_release.h"

#include "frontend/rewind/time_controls.h"
#include "frontend/session/run_session.h"

KeyboardRelease::KeyboardRelease(RunSession &session, TimeControls &time,
                                 std::function<void()> timeChanged)
    : session_(session), time_(time), timeChanged_(std::move(timeChanged)) {}

void KeyboardRelease::focusMoved(bool toThisWindow) {
    if (!toThisWindow)
        lost();
}

void KeyboardRelease::lost() {
    // Once the keys go elsewhere (a menu, a dialog, another window) their releases never
    // arrive here, and a key held meanwhile would stay held in the game for good.
    session_.releaseSource(InputSource::Keyboard);
    if (time_.releaseKeys() && timeChanged_)
        timeChanged_();
}
