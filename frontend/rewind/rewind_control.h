// SPDX-License-Identifier: MIT
// Rewind and step back. While rewinding, the outputs show the kept pictures backwards at the
// game's pace and the game stands still; at the end, or on a step back, the library is brought
// to the step shown by starting it again and replaying the key calls since Init without
// waiting, and the game goes on from there. Every picture of the replay is compared with the
// one kept: a game that does not repeat itself exactly is found out at its first replay, and
// going back is then off for it.
#pragma once

#include "frontend/rewind/input_history.h"
#include "frontend/rewind/picture_history.h"
#include "frontend/session/session_events.h"

#include <functional>
#include <string>

class Follower;
class LibrarySwitch;
class RunSession;
class StepTimer;

class RewindControl : public SessionEvents {
  public:
    // The timer paces the pictures shown backwards; both must outlive this. Whoever builds it
    // also adds it to the session's listeners.
    RewindControl(RunSession &session, StepTimer &showTimer);
    ~RewindControl() override;
    RewindControl(const RewindControl &) = delete;
    RewindControl &operator=(const RewindControl &) = delete;

    PictureHistory &pictures() { return pictures_; }
    const PictureHistory &pictures() const { return pictures_; }
    const InputHistory &inputs() const { return inputs_; }

    // A picture of the past has gone to the outputs: the screen paints it.
    void setShownHandler(std::function<void()> handler) { onShown_ = std::move(handler); }
    // The game proved not to repeat itself: why, for the user.
    void setInexactHandler(std::function<void(const std::string &why)> handler) {
        onInexact_ = std::move(handler);
    }

    // Heard after every tick of a replay: the steps run and the step to reach. The library is
    // busy meanwhile, so a progress bar may let events in.
    void setProgressHandler(std::function<void(std::uint64_t steps, std::uint64_t step)> handler) {
        onProgress_ = std::move(handler);
    }

    // Going back starts from the follower where it stands at or before the step to reach
    // (the follower's library then becomes the run's, through the switch, and the one before
    // follows); else, and without one, from Init. Both must outlive this; null for none.
    void setFollower(Follower *follower, LibrarySwitch *libraries) {
        follower_ = follower;
        libraries_ = libraries;
    }
    // How many times going back started from the follower.
    int handOvers() const { return handOvers_; }

    // The rewind key: held (its repeats count once) and let go.
    void startRewind();
    void endRewind();
    bool rewinding() const { return rewinding_; }
    // Rewinding, with the oldest picture kept on the screen: holding on goes back no further.
    bool atOldest() const { return rewinding_ && cursor_ == 0; }
    // Whether the library is being brought back now (the replay lets events in).
    bool goingBack() const;
    // Stops the replay under way at the step it reached: the game goes on from there, as from
    // the step it was going back to.
    void stopGoingBack();
    // Pause or go on chosen while rewinding: what the game does once the rewind ends.
    void setPausedAfter(bool paused) { wasPaused_ = paused; }
    // Back one tick, paused or not. False when there is nothing to go back to.
    bool stepBack();

    // Whether going back is possible for this game: not once it proved inexact.
    bool available() const;
    // Why going back is off for this game; empty while it is on.
    const std::string &offReason() const { return offReason_; }

    void gameStarted(const std::string &path) override;
    void keyStateSent(std::uint64_t steps, std::uint8_t keys, InputSource source) override;
    void snesKeyStateSent(std::uint64_t steps, int pad, std::uint16_t word,
                          InputSource source) override;
    void pictureFetched(std::uint64_t step, const Picture &picture) override;
    void tickCounted(std::uint64_t steps) override;
    void rewound(std::uint64_t steps) override;
    void gameStopped(const std::string &why) override;

  private:
    void showOlder();
    // The rewind is over: the ticks' pictures reach the outputs again.
    void endHold();
    void restartShowTimer();
    // Brings the library to the tick kept at index; false when it could not start.
    bool goTo(std::size_t index);

    RunSession &session_;
    StepTimer &showTimer_;
    PictureHistory pictures_;
    InputHistory inputs_;
    std::function<void()> onShown_;
    std::function<void(const std::string &)> onInexact_;
    std::function<void(std::uint64_t, std::uint64_t)> onProgress_;
    // The screen as it stands, and the step of the last new picture of the tick under way.
    Picture shown_{};
    std::uint64_t tickPictureStep_ = 0;
    bool rewinding_ = false;
    bool wasPaused_ = false;
    std::size_t cursor_ = 0;
    std::chrono::milliseconds shownTime_{0};
    std::string offReason_;
    Follower *follower_ = nullptr;
    LibrarySwitch *libraries_ = nullptr;
    int handOvers_ = 0;
};
