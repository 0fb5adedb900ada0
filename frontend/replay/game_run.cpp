// SPDX-License-Identifier: MIT
// The run without a window.
#include "frontend/replay/game_run.h"

GameRun::GameRun(SimLibrary &library, std::unique_ptr<StepTimer> stepTimer)
    : stepTimer_(std::move(stepTimer)), session_(library, *stepTimer_) {
    session_.addListener(inputRecorder_);
}

GameRun::~GameRun() {
    session_.removeListener(inputRecorder_);
}

ReplayPlayback &GameRun::playBack(const Replay &replay) {
    auto playback = std::make_unique<ReplayPlayback>(replay);
    session_.playBack(playback.get());
    // The previous playback (if any) goes only once the session no longer plays it.
    playback_ = std::move(playback);
    return *playback_;
}
