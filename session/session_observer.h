// SPDX-License-Identifier: MIT
// What the window hears from the run: the changes it has to show.
#pragma once

#include "input/device_inputs.h"

class SessionObserver {
  public:
    virtual ~SessionObserver() = default;
    // A source pressed or released this input; the session's held() is its new state, which
    // may be the old one (a repeat, or another source still holding it).
    virtual void inputChanged(DeviceInput input) = 0;
    // A tick has ended and the next one's countdown has started; the LED colours may have
    // changed.
    virtual void tickEnded() = 0;
    // Another key map is in use.
    virtual void keyMapChanged() = 0;
    // The library failed and the game has stopped; the session's stopReason() says why. Heard
    // once per game, from inside the call that noticed it (a tick, a key, Info or a load).
    virtual void gameStopped() {}
    // A recording's playback has made its last call; the game goes on live.
    virtual void playbackEnded() {}
};
