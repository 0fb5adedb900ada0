// SPDX-License-Identifier: MIT
// The pictures the screen showed, one per tick, with the step the tick ended at and its game
// time: what a rewind shows backwards, and what a replay towards an earlier step is checked
// against. Only the last stretch of game time is kept.
#pragma once

#include "frontend/picture/picture.h"

#include <chrono>
#include <cstdint>
#include <deque>

struct ShownPicture {
    std::uint64_t step = 0;        // steps run when the tick ended
    std::uint64_t pictureStep = 0; // the step of the tick's last new picture; 0: none came
    std::chrono::milliseconds gameTime{0};
    Picture picture{};
};

class PictureHistory {
  public:
    static constexpr std::chrono::seconds kDefaultKept{60};

    // How much game time back is kept at least; a shorter time drops the older ones at the
    // next add().
    void setKept(std::chrono::seconds kept) { kept_ = kept; }
    std::chrono::seconds kept() const { return kept_; }

    // The next tick's picture; the oldest go once they lie further back than the time kept.
    void add(const ShownPicture &shown);
    // Forgets the ticks that ended after this step.
    void cutAfter(std::uint64_t step);
    void clear() { shown_.clear(); }

    bool empty() const { return shown_.empty(); }
    std::size_t size() const { return shown_.size(); }
    const ShownPicture &at(std::size_t index) const { return shown_[index]; }
    // The first tick at or after index whose new picture came after this step, or size().
    std::size_t findPicture(std::uint64_t pictureStep, std::size_t from) const;
    // What the kept pictures take in memory, about.
    std::size_t bytes() const { return shown_.size() * sizeof(ShownPicture); }

  private:
    std::chrono::seconds kept_ = kDefaultKept;
    std::deque<ShownPicture> shown_;
};
