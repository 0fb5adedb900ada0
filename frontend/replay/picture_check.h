// SPDX-License-Identifier: MIT
// Compares the pictures of a playback with the checksums its recording holds and keeps the
// first step where they differ: another picture, a picture where none was, or none where one
// was.
#pragma once

#include "frontend/replay/replay_format.h"
#include "frontend/session/recorded_pictures.h"

#include <cstdint>
#include <optional>
#include <vector>

struct PictureDifference {
    std::uint64_t step = 0;
    std::optional<std::uint64_t> recorded; // nothing: the recording has no picture there
    std::optional<std::uint64_t> played;   // nothing: the playback showed none there
};

class PictureCheck : public RecordedPictures {
  public:
    explicit PictureCheck(const Replay &replay);
    // Takes the recording's events over.
    explicit PictureCheck(Replay &&replay);

    // A new picture came after step `step` (counted from Init, the first step is 1).
    void picture(std::uint64_t step, std::uint64_t checksum);
    // `steps` steps have completed: a recorded picture up to there that never came differs.
    void stepsCompleted(std::uint64_t steps);

    const std::optional<PictureDifference> &difference() const { return difference_; }
    // Recorded pictures matched so far.
    std::uint64_t matched() const { return matched_; }
    // The recorded checksum at this step, if any.
    std::optional<std::uint64_t> recordedAt(std::uint64_t step) const;

    std::uint64_t checkedThrough() const override { return endStep_; }
    std::uint64_t recordedBetween(std::uint64_t after, std::uint64_t through, std::size_t most,
                                  std::vector<SimStretchPicture> &out) const override;

  private:
    void differ(std::uint64_t step, std::optional<std::uint64_t> recorded,
                std::optional<std::uint64_t> played);

    std::vector<ReplayEvent> pictures_;
    std::size_t next_ = 0;
    std::uint64_t endStep_ = 0;
    std::uint64_t matched_ = 0;
    std::optional<PictureDifference> difference_;
};
