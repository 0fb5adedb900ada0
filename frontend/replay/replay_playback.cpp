// SPDX-License-Identifier: MIT
// Playing a recording's inputs.
#include "frontend/replay/replay_playback.h"

#include <algorithm>

std::vector<PlaybackInput> ReplayPlayback::takeDue(std::uint64_t steps) {
    std::vector<PlaybackInput> out;
    for (const ReplayEvent &event : inputs_.takeDue(steps))
        out.push_back({event.kind == ReplayEventKind::Pad, event.pad, event.value});
    return out;
}

int ReplayPlayback::stepLimit(std::uint64_t steps, int maxSteps) const {
    int limit = inputs_.stepLimit(steps, maxSteps);
    // A target already reached is skipped, which also keeps the unsigned difference from wrapping.
    // With runTo_ 100 and steps 97, a limit of 8 becomes 3.
    if (runTo_ && *runTo_ > steps)
        limit = static_cast<int>(std::min<std::uint64_t>(std::uint64_t(limit), *runTo_ - steps));
    return limit;
}

int ReplayPlayback::stretchReach(std::uint64_t steps, int maxSteps, std::size_t most,
                                 std::vector<PlaybackInputAt> &ahead) const {
    int reach = inputs_.stretchReach(steps, maxSteps, most, ahead_);
    if (runTo_ && *runTo_ > steps)
        reach = static_cast<int>(std::min<std::uint64_t>(std::uint64_t(reach), *runTo_ - steps));
    ahead.clear();
    // The inputs were gathered before runTo_ shortened the reach, so those at or past the new end
    // go: from step 10 with a reach of 5, one at 14 stays and one at 15 is dropped.
    for (const ReplayEvent &event : ahead_)
        if (event.step < steps + std::uint64_t(reach))
            ahead.push_back(
                {event.step, {event.kind == ReplayEventKind::Pad, event.pad, event.value}});
    return reach;
}

bool ReplayPlayback::finished(std::uint64_t steps) const {
    // A target past the recording's end keeps this false until steps gets there.
    return inputs_.finished(steps) && (!runTo_ || steps >= *runTo_);
}
