// SPDX-License-Identifier: MIT
// Every key call the library got since the game's Init, with its step, and the playback that
// sends them again up to an earlier step: the way back to that step, since the library keeps
// no state that could be read and put back. The calls are kept packed, a byte or two each.
#pragma once

#include "frontend/session/playback.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct TimedInput {
    std::uint64_t step = 0; // steps completed when the call reached the library
    PlaybackInput input;
};

// A held key repeats its call many times a second for as long as the game runs, and replay
// from Init needs every one of them: each call is kept as the steps since the one before and,
// unless it repeats the last value of its kind, the value. One byte says which kind (the
// button byte, pad 0 or pad 1), whether the value repeats and a short gap; a longer gap
// follows in 7-bit groups, then a new value. Every so many calls a mark notes where the bytes
// stand and what came last, so that reading from a step skips the older calls.
class InputHistory {
  public:
    // Calls come in the order of their steps, none before the last one's.
    void add(std::uint64_t step, const PlaybackInput &input);
    // Forgets the calls made at this step or later: they came after the tick that ended there.
    void cutFrom(std::uint64_t step);
    void clear();
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // The memory the packed calls and the marks take.
    std::size_t bytes() const;
    // Every call, unpacked: for a follower that starts over from Init.
    std::vector<TimedInput> inputs() const;

    // What came before a call: where its bytes start, the step and the values before it.
    struct State {
        std::size_t offset = 0;
        std::uint64_t step = 0;
        std::uint8_t keys = 0;
        std::array<std::uint16_t, 2> pads{};
    };

    // The calls one by one, in order.
    class Reader {
      public:
        bool done() const { return index_ >= history_->count_; }
        // The call read now; only while not done.
        const TimedInput &call() const { return call_; }
        void next();

      private:
        friend class InputHistory;
        Reader(const InputHistory &history, const State &state, std::size_t index);
        void decode();

        const InputHistory *history_;
        State before_; // before the call read now
        State after_;  // after it
        std::size_t index_;
        TimedInput call_;
    };
    // From the first call made at step `from` or later.
    Reader readFrom(std::uint64_t from) const;

  private:
    struct Mark {
        State state;
        std::size_t index = 0;       // the first call after it
        std::uint64_t firstStep = 0; // that call's step
    };
    static constexpr std::size_t kCallsPerMark = 4096;

    std::vector<std::uint8_t> bytes_;
    std::vector<Mark> marks_;
    State end_;
    std::size_t count_ = 0;
};

// The calls of a history made before `end`, each at its step.
class HistoryPlayback : public Playback {
  public:
    // From the first call made at step `from` or later: a replay that starts there. The history
    // must not change while the playback runs.
    HistoryPlayback(const InputHistory &inputs, std::uint64_t end, std::uint64_t from = 0);

    std::vector<PlaybackInput> takeDue(std::uint64_t steps) override;
    int stepLimit(std::uint64_t steps, int maxSteps) const override;
    bool finished(std::uint64_t steps) const override { return steps >= end_; }

  private:
    InputHistory::Reader next_;
    std::uint64_t end_;
};
