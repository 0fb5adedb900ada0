// SPDX-License-Identifier: MIT
// The library's seven C functions as one table, and the library object over such a table: the
// module loaded into this process, or a test's plain C functions.
#pragma once

#include "simapi/sim_library.h"

struct SimFunctions {
    GlowTileSimInitFn init = nullptr;
    GlowTileSimExitFn exit = nullptr;
    GlowTileSimStepFn step = nullptr;
    GlowTileSimGetPictureFn getPicture = nullptr;
    GlowTileSimSetKeyStateFn setKeyState = nullptr;
    GlowTileSimSetSnesKeyStateFn setSnesKeyState = nullptr;
    GlowTileSimInfoFn info = nullptr;
};

class InProcessLibrary : public SimLibrary {
  public:
    explicit InProcessLibrary(const SimFunctions &functions) : f_(functions) {}

    const SimFunctions &functions() const { return f_; }

    std::uint32_t init(const char *path) override { return f_.init(path); }
    std::int32_t exit(std::uint32_t handle) override { return f_.exit(handle); }
    std::uint16_t step(std::uint32_t handle) override { return f_.step(handle); }
    std::uint16_t getPicture(std::uint32_t handle, std::uint8_t *picture) override {
        return f_.getPicture(handle, picture);
    }
    std::int32_t setKeyState(std::uint32_t handle, std::uint8_t keys) override {
        return f_.setKeyState(handle, keys);
    }
    std::int32_t setSnesKeyState(std::uint32_t handle, std::uint8_t pad,
                                 std::uint16_t state) override {
        return f_.setSnesKeyState(handle, pad, state);
    }
    std::int32_t info(char *buffer, std::int32_t size) override { return f_.info(buffer, size); }

  private:
    SimFunctions f_;
};
