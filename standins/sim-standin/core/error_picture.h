// SPDX-License-Identifier: MIT
// The fixed picture a simulation shows when its file cannot be loaded or its game faults.
#pragma once

#include "standins/sim-standin/core/gtbin.h"

#include <cstdint>

namespace gtbin {

inline constexpr std::uint16_t errorWaitMs = 1000;

const Picture &errorPicture();

} // namespace gtbin
