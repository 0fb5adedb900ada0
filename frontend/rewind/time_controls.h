// SPDX-License-Identifier: MIT
// The held actions and the command that change the game's time: fast forward and rewind while
// their keys are held (frontend/input/held_actions.h), and a pause chosen while rewinding is what
// the game does once the rewind ends.
#pragma once

#include "frontend/input/held_actions.h"

class FastForward;
class RewindControl;
class RunSession;

class TimeControls {
  public:
    // Everything given must outlive this.
    TimeControls(RunSession &session, FastForward &fastForward, RewindControl &rewind);

    // The key of a held action pressed (held) or let go.
    void hold(HeldAction action, bool held);
    // The keyboard went elsewhere, so neither key's release will come: both count as let go.
    // True when the game's time changed with it.
    bool releaseKeys();
    void setPaused(bool paused);

  private:
    RunSession &session_;
    FastForward &fastForward_;
    RewindControl &rewind_;
};
