// SPDX-License-Identifier: MIT
// Handing out a recording's inputs by step.
#include "frontend/replay/replay_inputs.h"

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

int ReplayInputs::stretchReach(std::uint64_t steps, int maxSteps, std::size_t most,
                               std::vector<ReplayEvent> &ahead) const {
    ahead.clear();
    if (next_ < inputs_.size() && inputs_[next_].step <= steps)
        return stepLimit(steps, maxSteps);
    std::uint64_t end = steps + std::uint64_t(maxSteps);
    if (endStep_ > steps)
        end = std::min(end, endStep_);
    for (std::size_t i = next_; i < inputs_.size() && inputs_[i].step < end; ++i) {
        if (ahead.size() == most) {
            // A step's inputs go together: those of the first step left out wait for its end.
            end = inputs_[i].step;
            while (!ahead.empty() && ahead.back().step >= end)
                ahead.pop_back();
            break;
        }
        ahead.push_back(inputs_[i]);
    }
    return static_cast<int>(end - steps);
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
