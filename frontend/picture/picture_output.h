// SPDX-License-Identifier: MIT
// Where new pictures go besides the on-screen panel: the display device, a recording. The run
// holds a list of these and hands each of them every new picture, in order, before the panel's
// LEDs are coloured.
#pragma once

#include "frontend/picture/picture.h"

#include <chrono>

class PictureOutput {
  public:
    virtual ~PictureOutput() = default;

    // One new picture. gameTime is the run's own clock: the sum of the tick intervals that have
    // passed since the game was loaded, so every picture of one tick carries the same time and a
    // paused run's clock stands still. Runs on the GUI thread and must return quickly.
    virtual void showPicture(const Picture &picture, std::chrono::milliseconds gameTime) = 0;

    // The run ends (the window closes): release what the output holds. Called before the
    // simulation is ended; no picture follows.
    virtual void close() = 0;
};
