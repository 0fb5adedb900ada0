// SPDX-License-Identifier: MIT
// What the run tells those who follow it (the window, the input recorder, a playback's check):
// every call that reaches the library, counted in steps since the game's Init, and every change
// the window has to show, with the state it changed to. Each hears only what it overrides.
#pragma once

#include "frontend/input/device_inputs.h"
#include "frontend/picture/picture.h"
#include "frontend/session/input_source.h"

#include <cstdint>
#include <string>

// What a call of the library's that went to the tick worker is doing, besides a tick: ending
// the game (GlowTileSimExit), starting one (GlowTileSimInit) or telling its info text
// (GlowTileSimInfo). A hosted library's calls run there so that the window stays alive however
// long they take.
enum class AwayCall { None, Ending, Starting, Info };

class SessionEvents {
  public:
    virtual ~SessionEvents() = default;

    // --- The library's calls ---
    // GlowTileSimInit has returned for this path; the step count starts again at 0. Told
    // whenever the load completes: at once in this process, once the worker's call is back for
    // a hosted library, once a library that was still starting is there.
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
    // A tick's steps are counted: `steps` since Init. What waited for the tick (keys) has not
    // reached the library yet.
    virtual void tickCounted(std::uint64_t steps) { (void)steps; }
    // The library was brought back to an earlier step of this game by an Exit, an Init and a
    // replay of the calls before it (none of which were told): it stands at `steps` now, as
    // it did then. What was told of later steps is no longer true of it.
    virtual void rewound(std::uint64_t steps) { (void)steps; }
    // The game ends now (a reload, an Open, the end of the run): GlowTileSimExit follows.
    virtual void gameEnding(std::uint64_t steps) { (void)steps; }
    // GlowTileSimExit has returned (at once in this process, later from a worker's call);
    // before a new game's Init, which gameStarted() tells once it has returned in its turn.
    virtual void gameEnded() {}

    // --- What the window shows ---
    // A source pressed or released this input; held: whether any source holds it now (which
    // may be as before: a repeat, or another source still holding it).
    virtual void inputChanged(DeviceInput input, bool held) { (void)input, (void)held; }
    // A tick has ended, what waited for it has gone out and the next countdown has started; the
    // LED colours may have changed.
    virtual void tickEnded() {}
    // Another key map is in use.
    virtual void keyMapChanged() {}
    // The library failed and the game has stopped, for this reason. Heard once per game, from
    // inside the call that noticed it (a tick, a key, Info or a load).
    virtual void gameStopped(const std::string &why) { (void)why; }
    // Inside a call the library shows a window of its own and waits there for the user's answer
    // (shown), or no longer does: the call is not hung meanwhile.
    virtual void ownWindowChanged(bool shown) { (void)shown; }
    // An Init, an Exit or Info has gone to the worker, or has come back from it (None): the
    // library is busy meanwhile, and what comes waits for it as during a tick.
    virtual void awayCallChanged(AwayCall call) { (void)call; }
    // A recording's playback has made its last call; the game goes on live.
    virtual void playbackEnded() {}
};
