// SPDX-License-Identifier: MIT
// What reaches the simulation library, as it reaches it, counted in steps since the game's
// Init: for recording a session and for checking a playback against its recording.
#pragma once

#include "loop/picture.h"
#include "session/input_source.h"

#include <cstdint>
#include <string>

class LibraryCallListener {
  public:
    virtual ~LibraryCallListener() = default;
    // GlowTileSimInit has returned for this path; the step count starts again at 0.
    virtual void gameStarted(const std::string &path) { (void)path; }
    // GlowTileSimSetKeyState, or SetSnesKeyState for a pad, went out once `steps` steps had
    // completed, on behalf of this source.
    virtual void keyStateSent(std::uint64_t steps, std::uint8_t keys, InputSource source) {
        (void)steps, (void)keys, (void)source;
    }
    virtual void snesKeyStateSent(std::uint64_t steps, int pad, std::uint16_t word,
                                  InputSource source) {
        (void)steps, (void)pad, (void)word, (void)source;
    }
    // The GetPicture after step `step` (the first is 1) brought a new picture.
    virtual void pictureFetched(std::uint64_t step, const Picture &picture) {
        (void)step, (void)picture;
    }
    // A tick has ended with `steps` steps completed since Init.
    virtual void tickEnded(std::uint64_t steps) { (void)steps; }
    // The game ends now (a reload, an Open, the end of the run): GlowTileSimExit follows.
    virtual void gameEnding(std::uint64_t steps) { (void)steps; }
};
