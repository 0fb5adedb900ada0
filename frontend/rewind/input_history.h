// SPDX-License-Identifier: MIT
// Every key call the library got since the game's Init, with its step, and the playback that
// sends them again up to an earlier step: the way back to that step, since the library keeps
// no state that could be read and put back.
#pragma once

#include "frontend/session/playback.h"

#include <cstdint>
#include <vector>

struct TimedInput {
    std::uint64_t step = 0; // steps completed when the call reached the library
    PlaybackInput input;
};

class InputHistory {
  public:
    void add(std::uint64_t step, const PlaybackInput &input) { inputs_.push_back({step, input}); }
    // Forgets the calls made at this step or later: they came after the tick that ended there.
    void cutFrom(std::uint64_t step);
    void clear() { inputs_.clear(); }
    const std::vector<TimedInput> &inputs() const { return inputs_; }

  private:
    std::vector<TimedInput> inputs_;
};

// The calls of a history made before `end`, each at its step.
class HistoryPlayback : public Playback {
  public:
    // From the first call made at step `from` or later: a replay that starts there.
    HistoryPlayback(const std::vector<TimedInput> &inputs, std::uint64_t end,
                    std::uint64_t from = 0);

    std::vector<PlaybackInput> takeDue(std::uint64_t steps) override;
    int stepLimit(std::uint64_t steps, int maxSteps) const override;
    bool finished(std::uint64_t steps) const override { return steps >= end_; }

  private:
    const std::vector<TimedInput> &inputs_;
    std::uint64_t end_;
    std::size_t next_ = 0;
};
