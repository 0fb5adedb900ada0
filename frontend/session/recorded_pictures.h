// SPDX-License-Identifier: MIT
// The pictures a playback is checked against, as a stretch of ticks carries them, so that the
// library's side stops at the first tick that differs.
#pragma once

#include "simapi/sim_library.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class RecordedPictures {
  public:
    virtual ~RecordedPictures() = default;
    // The last step whose pictures are checked (what comes later is the live game).
    virtual std::uint64_t checkedThrough() const = 0;
    // The recorded pictures after step `after` up to step `through`, at most `most`, with
    // their steps counted from `after`; returns the last step they cover: `through`, or the
    // step before the first one left out.
    virtual std::uint64_t recordedBetween(std::uint64_t after, std::uint64_t through,
                                          std::size_t most,
                                          std::vector<SimStretchPicture> &out) const = 0;
};
