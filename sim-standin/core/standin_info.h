// SPDX-License-Identifier: MIT
// What the stand-in library says about itself through GlowTileSimInfo.
#pragma once

#include "sim-standin/core/gtbin.h"

#include <string_view>

namespace gtbin {

inline constexpr std::string_view standinInfo = "GlowTile stand-in simulation library\n"
                                                "version 1.0.0\n"
                                                "reads gtbin format 1";
static_assert(formatVersion == 1, "the info text names the format version");

} // namespace gtbin
