// SPDX-License-Identifier: MIT
// The run's library as one object while the instance behind it may change: going back hands
// the game over to the follower's instance, which stands nearer the step to reach, and the one
// that ran until then becomes the next follower. Every call goes to the instance in use, and
// the word about the library's own window follows it.
#pragma once

#include "simapi/sim_library.h"

class LibrarySwitch : public SimLibrary {
  public:
    explicit LibrarySwitch(SimLibrary &first) : current_(&first) {}

    SimLibrary &current() const { return *current_; }
    // From now on the calls go to next, which must stand where the run's game stands. Only
    // between two calls, or inside the one call that hands the game over.
    void use(SimLibrary &next) {
        if (&next == current_)
            return;
        current_->setOwnWindowListener({});
        current_ = &next;
        current_->setOwnWindowListener(ownWindow_);
    }

    std::uint32_t init(const char *path) override { return current_->init(path); }
    std::int32_t exit(std::uint32_t handle) override { return current_->exit(handle); }
    std::uint16_t step(std::uint32_t handle) override { return current_->step(handle); }
    std::uint16_t getPicture(std::uint32_t handle, std::uint8_t *picture) override {
        return current_->getPicture(handle, picture);
    }
    std::int32_t setKeyState(std::uint32_t handle, std::uint8_t keys) override {
        return current_->setKeyState(handle, keys);
    }
    std::int32_t setSnesKeyState(std::uint32_t handle, std::uint8_t pad,
                                 std::uint16_t state) override {
        return current_->setSnesKeyState(handle, pad, state);
    }
    std::int32_t info(char *buffer, std::int32_t size) override {
        return current_->info(buffer, size);
    }
    void tick(std::uint32_t handle, int maxSteps, SimTickResult &result,
              const PictureArrived &arrived) override {
        current_->tick(handle, maxSteps, result, arrived);
    }
    void stretch(std::uint32_t handle, const SimStretchLimits &limits, SimStretchResult &result,
                 const StretchEnough &enough) override {
        current_->stretch(handle, limits, result, enough);
    }
    void setOwnWindowListener(OwnWindowChanged listener) override {
        ownWindow_ = listener;
        current_->setOwnWindowListener(std::move(listener));
    }
    bool hosted() const override { return current_->hosted(); }
    const char *fault() const override { return current_->fault(); }

  private:
    SimLibrary *current_;
    OwnWindowChanged ownWindow_;
};
