// SPDX-License-Identifier: MIT
// Fetching one picture from the simulation library.
#include "loop/picture.h"

bool fetchPicture(const SimFunctions &sim, std::uint32_t handle, Picture &picture) {
    picture.fill(0);
    return sim.getPicture(handle, picture.data()) != 0;
}
