// SPDX-License-Identifier: MIT
// The key calls since Init and their replay.
#include "frontend/rewind/input_history.h"

#include <algorithm>

void InputHistory::cutFrom(std::uint64_t step) {
    while (!inputs_.empty() && inputs_.back().step >= step)
        inputs_.pop_back();
}

HistoryPlayback::HistoryPlayback(const std::vector<TimedInput> &inputs, std::uint64_t end,
                                 std::uint64_t from)
    : inputs_(inputs), end_(end) {
    while (next_ < inputs_.size() && inputs_[next_].step < from)
        ++next_;
}

std::vector<PlaybackInput> HistoryPlayback::takeDue(std::uint64_t steps) {
    std::vector<PlaybackInput> due;
    while (next_ < inputs_.size() && inputs_[next_].step <= steps && inputs_[next_].step < end_)
        due.push_back(inputs_[next_++].input);
    return due;
}

int HistoryPlayback::stepLimit(std::uint64_t steps, int maxSteps) const {
    if (next_ >= inputs_.size() || inputs_[next_].step >= end_)
        return maxSteps;
    const std::uint64_t toNext = inputs_[next_].step - steps;
    return int(
        std::max<std::uint64_t>(1, std::min<std::uint64_t>(toNext, std::uint64_t(maxSteps))));
}
