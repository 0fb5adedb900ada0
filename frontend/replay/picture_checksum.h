// SPDX-License-Identifier: MIT
// The checksum of a recorded picture, as the library's side of a checked stretch computes it.
#pragma once

#include "simapi/picture_checksum.h"
