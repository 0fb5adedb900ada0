// SPDX-License-Identifier: MIT
// Inputs that come from a recording rather than from people: a playback's recorded key calls,
// each due once a number of steps have completed since the game's Init.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PlaybackInput {
    bool pad = false;          // false: the button byte
    std::uint8_t padIndex = 0; // 0 or 1
    std::uint16_t value = 0;   // the whole byte or word, as the library gets it
};

// An input due once `step` steps have completed since Init.
struct PlaybackInputAt {
    std::uint64_t step = 0;
    PlaybackInput input;
};

class Playback {
  public:
    virtual ~Playback() = default;
    // The calls to make now that `steps` steps have completed, in order; each is taken once.
    virtual std::vector<PlaybackInput> takeDue(std::uint64_t steps) = 0;
    // How many steps the next tick may run from `steps` on (1 to maxSteps), so that it ends
    // where the next input is due.
    virtual int stepLimit(std::uint64_t steps, int maxSteps) const = 0;
    // How many steps a stretch of ticks may run from `steps` on (1 to maxSteps), with the
    // inputs due before its end (at most `most`, in order, none at `steps`) in `ahead`, so that
    // it carries them: it ends where the playback does or an input it cannot carry is due. By
    // default it carries none and ends where the next tick would.
    virtual int stretchReach(std::uint64_t steps, int maxSteps, std::size_t most,
                             std::vector<PlaybackInputAt> &ahead) const {
        (void)most;
        ahead.clear();
        return stepLimit(steps, maxSteps);
    }
    // Nothing more is due: the game goes on live.
    virtual bool finished(std::uint64_t steps) const = 0;
    // The run went back to `steps` steps (a rewind): what was due from there on is due again.
    // False when this playback cannot go back.
    virtual bool goBackTo(std::uint64_t steps) {
        (void)steps;
        return false;
    }
};
