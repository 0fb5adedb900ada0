// SPDX-License-Identifier: MIT
// The inputs of a recording in playback: which calls are due once a number of steps have run,
// and how many steps the next tick may take before one is due.
#pragma once

#include "frontend/replay/replay_format.h"

#include <cstdint>
#include <vector>

class ReplayInputs {
  public:
    explicit ReplayInputs(const Replay &replay);

    // The key calls to make now that `steps` steps have completed, in the recorded order; each
    // is handed out once.
    std::vector<ReplayEvent> takeDue(std::uint64_t steps);
    // The most steps the next tick may run from `steps` on (once the inputs due there are
    // taken), so that it ends where the next input or the recording's end is due; maxSteps
    // once the recording is over.
    int stepLimit(std::uint64_t steps, int maxSteps) const;
    // The most steps a stretch may run from `steps` on, to the recording's end at most, with
    // the inputs due before its end (at most `most`) in ahead; as stepLimit() while an input
    // is late.
    int stretchReach(std::uint64_t steps, int maxSteps, std::size_t most,
                     std::vector<ReplayEvent> &ahead) const;
    // Every input sent and the recording's last step run: the game goes on live.
    bool finished(std::uint64_t steps) const;
    // The inputs due at `steps` or later are handed out again.
    void goBackTo(std::uint64_t steps);
    std::uint64_t endStep() const { return endStep_; }

  private:
    std::vector<ReplayEvent> inputs_;
    std::size_t next_ = 0;
    std::uint64_t endStep_ = 0;
};
