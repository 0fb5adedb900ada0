// SPDX-License-Identifier: MIT
// A second instance of the game's library that plays the live game again a fixed distance of
// game time behind: its Init, then each key call at its step and the ticks between them, as
// the live game ages past that distance. It works on a thread of its own, and the live run
// never waits for it: what the session tells it is only noted, under a short lock. A library
// that stands a minute behind the live game is where going back can start from without
// replaying the whole session.
#pragma once

#include "base/worker.h"
#include "frontend/rewind/input_history.h"
#include "frontend/session/session_events.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

class RunSession;
class SimLibrary;

class Follower : public SessionEvents {
  public:
    // library: the second instance, in a process of its own for a library that runs in its
    // host; only the follower's thread calls it. Both must outlive this; whoever builds it adds
    // it to the session's listeners.
    Follower(RunSession &session, SimLibrary &library);
    // The follower's thread stops, and its game is ended.
    ~Follower() override;
    Follower(const Follower &) = delete;
    Follower &operator=(const Follower &) = delete;

    // How far behind the live game the follower stays: the time the rewind keeps.
    void setDistance(std::chrono::milliseconds distance);

    // The step the follower stands at, and the step it is on its way to (the last tick of the
    // live game at least the distance back).
    std::uint64_t steps() const;
    std::uint64_t target() const;
    // The follower cannot follow this game any more (the live game went back further than the
    // follower stood, or its library failed) until the next load.
    bool lost() const;
    // The key calls noted and not yet made: none older than the follower's step.
    std::size_t inputsWaiting() const;
    // Returns once the follower has reached its target (or is lost): for tests and benchmarks.
    void waitUntilIdle() const;
    // Whether it has reached its target once since its Init: going back may start from it.
    bool caughtUp() const;

    // A live tick: the step it ended at and the game time it came at.
    struct LiveTick {
        std::uint64_t step = 0;
        std::chrono::milliseconds gameTime{0};
    };
    // Where the follower stands, for a replay that starts there.
    struct Stand {
        SimLibrary *library = nullptr;
        std::uint32_t handle = 0;
        std::uint64_t steps = 0;
        std::chrono::milliseconds gameTime{0};
        int interval = 0;
        std::uint8_t keys = 0;
        std::array<std::uint16_t, 2> pads{};
    };
    // Once it has caught up and stands at a step no later than `upTo`: waits for the follower
    // to reach its target (a request at most) and says where it stands; it then makes no call
    // until takeOver(). Otherwise nothing.
    std::optional<Stand> stand(std::uint64_t upTo);
    // The game went on with the follower's library; the one it had until then (with the handle
    // of its game) follows from now on: Exit, Init and every key call since Init, in the
    // background, the ticks of the live game known so far giving its target.
    void takeOver(SimLibrary &library, std::uint32_t handle,
                  const std::vector<TimedInput> &inputsSinceInit,
                  const std::vector<LiveTick> &ticks);
    // The same for a follower that comes while the game runs already (its library took longer
    // to start): its library has no game to end.
    void catchUp(const std::string &path, const std::vector<TimedInput> &inputsSinceInit,
                 const std::vector<LiveTick> &ticks);

    // Follows no more until the next load: the game proved not to repeat itself, or the run
    // refused the replay that was to start from it.
    void stop();

    void gameStarted(const std::string &path) override;
    void keyStateSent(std::uint64_t steps, std::uint8_t keys, InputSource source) override;
    void snesKeyStateSent(std::uint64_t steps, int pad, std::uint16_t word,
                          InputSource source) override;
    void tickCounted(std::uint64_t steps) override;
    void rewound(std::uint64_t steps) override;
    void gameEnding(std::uint64_t steps) override;
    void gameStopped(const std::string &why) override;

  private:
    // Under the worker's lock.
    bool due() const;
    Worker::Next turn(Worker::Lock &lock);
    void moveTarget();
    void stopFollowing();

    RunSession &session_;
    // Under the worker's lock, as the rest.
    SimLibrary *library_;
    // All below under the worker's lock.
    std::chrono::milliseconds distance_{60'000};
    std::string path_;
    bool initDue_ = false;
    bool following_ = false;
    bool lost_ = false;
    std::uint32_t handle_ = 0;
    bool initialised_ = false;
    // Told again after every new load, so that a turn under way for the game before finds out.
    std::uint64_t generation_ = 0;
    std::uint64_t steps_ = 0;
    std::uint64_t target_ = 0;
    std::chrono::milliseconds targetTime_{0};
    bool caughtUp_ = false;
    // What its library got last: the pace its last tick asked for, the keys and pads.
    int interval_ = 0;
    std::uint8_t keys_ = 0;
    std::array<std::uint16_t, 2> pads_{};
    // The live ticks not yet the distance back, the oldest first, and the key calls the
    // follower has still to make.
    std::deque<LiveTick> ticks_;
    std::deque<TimedInput> inputs_;
    Worker worker_;
};
