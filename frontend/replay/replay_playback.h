// SPDX-License-Identifier: MIT
// A recording's inputs as the playback a run session plays: every recorded key call at its step,
// with the ticks cut where one is due, so the library gets exactly the recorded calls.
#pragma once

#include "frontend/replay/replay_inputs.h"
#include "frontend/session/playback.h"

#include <optional>

class ReplayPlayback : public Playback {
  public:
    explicit ReplayPlayback(const Replay &replay) : inputs_(replay) {}

    // Keeps the playback going (and the ticks cut there) up to this step, also past the
    // recording's end: a headless run that stops at a given step.
    void runTo(std::uint64_t step) { runTo_ = step; }

    std::vector<PlaybackInput> takeDue(std::uint64_t steps) override;
    int stepLimit(std::uint64_t steps, int maxSteps) const override;
    int stretchReach(std::uint64_t steps, int maxSteps, std::size_t most,
                     std::vector<PlaybackInputAt> &ahead) const override;
    bool finished(std::uint64_t steps) const override;
    bool goBackTo(std::uint64_t steps) override {
        inputs_.goBackTo(steps);
        return true;
    }
    std::uint64_t endStep() const { return inputs_.endStep(); }

  private:
    ReplayInputs inputs_;
    std::optional<std::uint64_t> runTo_;
    // Reused by each stretch.
    mutable std::vector<ReplayEvent> ahead_;
};
