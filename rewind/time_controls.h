// SPDX-License-Identifier: MIT
// The keys and the command that change the game's time: Tab fast-forwards and ` rewinds while
// held, and a pause chosen while rewinding is what the game does once the rewind ends.
#pragma once

#include <cstdint>

class FastForward;
class RewindControl;
class RunSession;

class TimeControls {
  public:
    static constexpr std::uint16_t kFastForwardKey = 0x09; // Tab
    static constexpr std::uint16_t kRewindKey = 0xC0;      // `

    // Everything given must outlive this.
    TimeControls(RunSession &session, FastForward &fastForward, RewindControl &rewind);

    // A key pressed or let go, by its virtual key code; false for every other key, which is
    // the game's.
    bool key(std::uint16_t virtualKey, bool down);
    // The keyboard went elsewhere, so neither key's release will come: both count as let go.
    // True when the game's time changed with it.
    bool releaseKeys();
    void setPaused(bool paused);

  private:
    RunSession &session_;
    FastForward &fastForward_;
    RewindControl &rewind_;
};
