// SPDX-License-Identifier: MIT
// The panel's number of LEDs, which is also the number of bytes in one picture: the C interface's
// GLOWTILE_PICTURE_SIZE under the one name all C++ code of the front end and its host uses.
#pragma once

#include "simapi/glowtile_sim.h"

inline constexpr int kLedCount = GLOWTILE_PICTURE_SIZE;
