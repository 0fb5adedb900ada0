// SPDX-License-Identifier: MIT
// Comparing a playback's pictures with the recorded ones.
#include "frontend/replay/picture_check.h"

#include <algorithm>

// Walks once through the recorded pictures, which must be ordered by step, and compares them with
// those played. picture() and stepsCompleted() share the cursor next_ and the first difference
// found, after which both do nothing more. The two lookups search the same list without moving the
// cursor.
PictureCheck::PictureCheck(const Replay &replay) : endStep_(replay.endStep) {
    for (const ReplayEvent &event : replay.events)
        if (event.kind == ReplayEventKind::Picture)
            pictures_.push_back(event);
}

PictureCheck::PictureCheck(Replay &&replay)
    : pictures_(std::move(replay.events)), endStep_(replay.endStep) {
    // In place: a long recording's events are held once.
    std::erase_if(pictures_,
                  [](const ReplayEvent &event) { return event.kind != ReplayEventKind::Picture; });
}

void PictureCheck::picture(std::uint64_t step, std::uint64_t checksum) {
    // What comes after the recording's end is the live game, which nothing is checked against.
    if (difference_ || step > endStep_)
        return;
    // Finds recorded pictures that were not played before this one. With 5 and 9 recorded and only
    // 9 played, stepsCompleted(8) reports step 5 as the difference.
    stepsCompleted(step - 1);
    if (difference_)
        return;
    if (next_ < pictures_.size() && pictures_[next_].step == step) {
        const std::uint64_t recorded = pictures_[next_++].checksum;
        if (recorded == checksum)
            ++matched_;
        else
            differ(step, recorded, checksum);
    } else {
        differ(step, std::nullopt, checksum);
    }
}

void PictureCheck::stepsCompleted(std::uint64_t steps) {
    if (difference_)
        return;
    // Pictures recorded past endStep_ are not demanded, however far the playback goes.
    if (next_ < pictures_.size() && pictures_[next_].step <= std::min(steps, endStep_))
        differ(pictures_[next_].step, pictures_[next_].checksum, std::nullopt);
}

std::optional<std::uint64_t> PictureCheck::recordedAt(std::uint64_t step) const {
    const auto it =
        std::lower_bound(pictures_.begin(), pictures_.end(), step,
                         [](const ReplayEvent &event, std::uint64_t s) { return event.step < s; });
    if (it == pictures_.end() || it->step != step)
        return std::nullopt;
    return it->checksum;
}

// Lists the pictures after the step after, up to and including through, and returns the last step
// the list covers. With 12, 20 and 31 recorded, after 10, through 50 and most 2, out gets the
// offsets 2 and 10 and the result is 30.
std::uint64_t PictureCheck::recordedBetween(std::uint64_t after, std::uint64_t through,
                                            std::size_t most,
                                            std::vector<SimStretchPicture> &out) const {
    out.clear();
    auto it =
        std::upper_bound(pictures_.begin() + std::ptrdiff_t(next_), pictures_.end(), after,
                         [](std::uint64_t s, const ReplayEvent &event) { return s < event.step; });
    for (; it != pictures_.end() && it->step <= through; ++it) {
        if (out.size() == most)
            return it->step - 1;
        out.push_back({std::uint32_t(it->step - after), it->checksum});
    }
    return through;
}

void PictureCheck::differ(std::uint64_t step, std::optional<std::uint64_t> recorded,
                          std::optional<std::uint64_t> played) {
    if (!difference_)
        difference_ = PictureDifference{step, recorded, played};
}
