// SPDX-License-Identifier: MIT
// The run without a window.
#include "replay/game_run.h"

GameRun::GameRun(SimLibrary &library, std::unique_ptr<StepTimer> stepTimer)
    : stepTimer_(std::move(stepTimer)), session_(library, *stepTimer_) {
    session_.addListener(inputRecorder_);
}

GameRun::~GameRun() {
    session_.removeListener(inputRecorder_);
}

ReplayScript &GameRun::playBack(const Replay &replay) {
    auto script = std::make_unique<ReplayScript>(replay);
    session_.playScript(script.get());
    // The previous script (if any) goes only once the session no longer plays it.
    script_ = std::move(script);
    return *script_;
}
