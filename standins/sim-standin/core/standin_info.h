// SPDX-License-Identifier: MIT
// What the stand-in library says about itself through GlowTileSimInfo.
#pragma once

#include "standins/sim-standin/core/gtbin.h"

#include <string>
#include <string_view>

namespace gtbin {

inline constexpr std::string_view standinInfo = "GlowTile stand-in simulation library\n"
                                                "version 1.0.0\n"
                                                "reads gtbin format 1";
static_assert(formatVersion == 1, "the info text names the format version");

// What the library says about the last game it was given: nothing loaded yet, loaded, not
// loaded (and why), or stopped by a fault (and why).
struct LastGame {
    enum class Result { None, Loaded, NotLoaded, Stopped };
    Result result = Result::None;
    std::string name;
    std::string reason;
};

// The whole info text: the lines above, then the last game's name and its result. A long name
// keeps its end, where the file's own name is, so that the reason still fits a small buffer.
std::string infoText(const LastGame &last);

} // namespace gtbin
