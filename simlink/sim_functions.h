// SPDX-License-Identifier: MIT
// The one table through which the front end reaches the simulation library. The binding fills
// it from the loaded library; tests fill it with fakes.
#pragma once

#include "simlink/glowtile_sim.h"

struct SimFunctions {
    GlowTileSimInitFn init = nullptr;
    GlowTileSimExitFn exit = nullptr;
    GlowTileSimStepFn step = nullptr;
    GlowTileSimGetPictureFn getPicture = nullptr;
    GlowTileSimSetKeyStateFn setKeyState = nullptr;
    GlowTileSimSetSnesKeyStateFn setSnesKeyState = nullptr;
    GlowTileSimInfoFn info = nullptr;
};
