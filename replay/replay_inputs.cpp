// SPDX-License-Identifier: MIT
// Handing out a recording's inputs by step.
#include "replay/replay_inputs.h"

#include <algorithm>

ReplayInputs::ReplayInputs(const Replay &replay) : endStep_(replay.endStep) {
    for (const ReplayEvent &event : replay.events)
        if (event.kind != ReplayEventKind::Picture)
            inputs_.push_back(event);
}

std::vector<ReplayEvent> ReplayInputs::takeDue(std::uint64_t steps) {
    std::vector<ReplayEvent> due;
    // A late one (only when ticks were not cut at its step) goes out at once, in order.
    while (next_ < inputs_.size() && inputs_[next_].step <= steps)
        due.push_back(inputs_[next_++]);
    return due;
}

int ReplayInputs::stepLimit(std::uint64_t steps, int maxSteps) const {
    std::uint64_t boundary = endStep_;
    if (next_ < inputs_.size())
        boundary = std::min(boundary, inputs_[next_].step);
    if (boundary <= steps)
        return maxSteps;
    return static_cast<int>(std::min<std::uint64_t>(boundary - steps, std::uint64_t(maxSteps)));
}

void ReplayInputs::goBackTo(std::uint64_t steps) {
    next_ = std::size_t(std::lower_bound(inputs_.begin(), inputs_.end(), steps,
                                         [](const ReplayEvent &event, std::uint64_t step) {
                                             return event.step < step;
                                         }) -
                        inputs_.begin());
}

bool ReplayInputs::finished(std::uint64_t steps) const {
    return next_ == inputs_.size() && steps >= endStep_;
}
