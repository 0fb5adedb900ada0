// SPDX-License-Identifier: MIT
// What the progress bar shows while going back plays the game again up to the picture shown:
// the share done, at most once every kGapMs, so that a replay of many quick ticks does not
// spend its time on the bar; and when the bar goes.
#pragma once

#include <cstdint>

class GoingBackProgress {
  public:
    static constexpr int kScale = 1000;
    static constexpr std::int64_t kGapMs = 50;

    enum class Bar : std::uint8_t {
        Close, // the replay is over
        Keep,  // as it is
        Show,  // value() is the share done, of kScale; the first Show opens the bar
    };

    // After a tick of the replay: steps run, the step to reach, and the time now in ms.
    Bar update(std::uint64_t steps, std::uint64_t step, std::int64_t nowMs);
    // The bar went before the replay's end (going back was cut short).
    void closed() { open_ = false; }
    int value() const { return value_; }

  private:
    bool open_ = false;
    std::int64_t shownAt_ = 0;
    int value_ = 0;
};
