// SPDX-License-Identifier: MIT
// A library that passes every call on to another one: the base of the tests' libraries that
// watch or change what goes through. A tick or a stretch of a library in this process goes
// through this object's own step and getPicture; a hosted one stays one exchange of the inner
// library.
#pragma once

#include "simapi/sim_library.h"

class ForwardingLibrary : public SimLibrary {
  public:
    explicit ForwardingLibrary(SimLibrary &inner) : inner_(inner) {}

    std::uint32_t init(const char *path) override { return inner_.init(path); }
    std::int32_t exit(std::uint32_t handle) override { return inner_.exit(handle); }
    std::uint16_t step(std::uint32_t handle) override { return inner_.step(handle); }
    std::uint16_t getPicture(std::uint32_t handle, std::uint8_t *picture) override {
        return inner_.getPicture(handle, picture);
    }
    std::int32_t setKeyState(std::uint32_t handle, std::uint8_t keys) override {
        return inner_.setKeyState(handle, keys);
    }
    std::int32_t setSnesKeyState(std::uint32_t handle, std::uint8_t pad,
                                 std::uint16_t state) override {
        return inner_.setSnesKeyState(handle, pad, state);
    }
    std::int32_t info(char *buffer, std::int32_t size) override {
        return inner_.info(buffer, size);
    }
    void tick(std::uint32_t handle, int maxSteps, SimTickResult &result,
              const PictureArrived &arrived) override {
        if (inner_.hosted())
            inner_.tick(handle, maxSteps, result, arrived);
        else
            SimLibrary::tick(handle, maxSteps, result, arrived);
    }
    void stretch(std::uint32_t handle, const SimStretchLimits &limits, SimStretchResult &result,
                 const StretchEnough &enough) override {
        if (inner_.hosted())
            inner_.stretch(handle, limits, result, enough);
        else
            SimLibrary::stretch(handle, limits, result, enough);
    }
    bool hosted() const override { return inner_.hosted(); }
    const char *fault() const override { return inner_.fault(); }

  protected:
    SimLibrary &inner_;
};
