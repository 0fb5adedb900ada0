// SPDX-License-Identifier: MIT
// The run without a window, put together once for the window's program and for a headless
// playback alike: the step timer, the session over the library, the input recorder listening
// to it, and a recording to play back.
#pragma once

#include "frontend/replay/input_recorder.h"
#include "frontend/replay/replay_playback.h"
#include "frontend/session/run_session.h"
#include "frontend/session/step_timer.h"

#include <memory>

struct Replay;

class GameRun {
  public:
    // The library must outlive the run. The timer paces the session from this moment on.
    GameRun(SimLibrary &library, std::unique_ptr<StepTimer> stepTimer);
    ~GameRun();
    GameRun(const GameRun &) = delete;
    GameRun &operator=(const GameRun &) = delete;

    // The recording's inputs take the place of the user's from the next game on; the playback
    // is handed back so that a caller may keep it going past the recording's end.
    ReplayPlayback &playBack(const Replay &replay);

    RunSession &session() { return session_; }
    StepTimer &stepTimer() { return *stepTimer_; }
    // Hears every call that reaches the library; records once armed.
    InputRecorder &inputRecorder() { return inputRecorder_; }

  private:
    std::unique_ptr<StepTimer> stepTimer_;
    RunSession session_;
    InputRecorder inputRecorder_;
    std::unique_ptr<ReplayPlayback> playback_;
};
