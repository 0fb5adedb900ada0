// SPDX-License-Identifier: MIT
// A small game as a library: its picture follows from its steps since Init and the keys it
// got, so that playing it again with the same calls shows the same pictures. It logs every
// call but the ticks' own; one that is not exact counts its starts across Init and shows the
// count.
#pragma once

#include "simapi/sim_library.h"

#include <cstring>
#include <string>
#include <vector>

class TinyGame : public SimLibrary {
  public:
    explicit TinyGame(bool exact = true) : exact_(exact) {}

    // Calls in order, e.g. "Init(g)", "Pad(0,8000)", "Keys(04)", "Steps(3)" for a tick's steps.
    std::vector<std::string> calls;
    // The pause each step asks for.
    std::uint16_t pause = 10;

    std::uint32_t init(const char *path) override {
        ++starts_;
        steps_ = 0;
        position_ = 0;
        keys_ = 0;
        pads_[0] = pads_[1] = 0;
        calls.push_back(std::string("Init(") + path + ")");
        return 1;
    }
    std::int32_t exit(std::uint32_t) override {
        calls.push_back("Exit");
        return 0;
    }
    std::uint16_t step(std::uint32_t) override {
        ++steps_;
        // The first pad's Right moves the dot on, Left back; button 1 doubles its speed.
        const int speed = (keys_ & 1) ? 2 : 1;
        if (pads_[0] & 0x0100)
            position_ += speed;
        if (pads_[0] & 0x0200)
            position_ -= speed;
        countSteps();
        return pause;
    }
    std::uint16_t getPicture(std::uint32_t, std::uint8_t *picture) override {
        // A new picture every other step.
        if (steps_ % 2 != 0)
            return 0;
        std::memset(picture, 0, kLedCount);
        picture[0] = std::uint8_t(steps_);
        picture[1] = std::uint8_t(steps_ >> 8);
        picture[2] = std::uint8_t(position_);
        picture[3] = keys_;
        picture[4] = exact_ ? 0 : std::uint8_t(starts_);
        return 1;
    }
    std::int32_t setKeyState(std::uint32_t, std::uint8_t keys) override {
        keys_ = keys;
        calls.push_back("Keys(" + hex(keys, 2) + ")");
        return 0;
    }
    std::int32_t setSnesKeyState(std::uint32_t, std::uint8_t pad, std::uint16_t state) override {
        pads_[pad & 1] = state;
        calls.push_back("Pad(" + std::to_string(pad) + "," + hex(state, 4) + ")");
        return 0;
    }
    std::int32_t info(char *, std::int32_t) override { return 0; }

    // The calls since the last Init, the Init included.
    std::vector<std::string> sinceLastInit() const {
        std::size_t at = calls.size();
        while (at > 0 && calls[at - 1].rfind("Init(", 0) != 0)
            --at;
        return {calls.begin() + std::ptrdiff_t(at ? at - 1 : 0), calls.end()};
    }
    std::uint64_t stepsSinceInit() const { return steps_; }

  private:
    // Consecutive steps count as one "Steps(n)" entry, whichever tick ran them.
    void countSteps() {
        if (!calls.empty() && calls.back().rfind("Steps(", 0) == 0) {
            const int n = std::stoi(calls.back().substr(6));
            calls.back() = "Steps(" + std::to_string(n + 1) + ")";
        } else {
            calls.push_back("Steps(1)");
        }
    }
    static std::string hex(unsigned value, int digits) {
        static const char *const kDigits = "0123456789abcdef";
        std::string text(std::size_t(digits), '0');
        for (int i = digits - 1; i >= 0; --i, value >>= 4)
            text[std::size_t(i)] = kDigits[value & 15];
        return text;
    }

    bool exact_;
    int starts_ = 0;
    std::uint64_t steps_ = 0;
    int position_ = 0;
    std::uint8_t keys_ = 0;
    std::uint16_t pads_[2] = {};
};
