// SPDX-License-Identifier: MIT
// A library loaded into this process, with each call kept apart from the program: the library's
// floating-point state is its own, GetPicture writes into a room with space past the picture,
// and the call is marked, so that a fault inside it is told as the library's.
#pragma once

#include "frontend/shield/fp_control.h"
#include "frontend/shield/library_faults.h"
#include "frontend/shield/picture_room.h"
#include "simapi/sim_functions.h"

#include <memory>

class ShieldedLibrary : public InProcessLibrary {
  public:
    explicit ShieldedLibrary(const SimFunctions &functions);

    std::uint32_t init(const char *path) override;
    std::int32_t exit(std::uint32_t handle) override;
    std::uint16_t step(std::uint32_t handle) override;
    std::uint16_t getPicture(std::uint32_t handle, std::uint8_t *picture) override;
    std::int32_t setKeyState(std::uint32_t handle, std::uint8_t keys) override;
    std::int32_t setSnesKeyState(std::uint32_t handle, std::uint8_t pad,
                                 std::uint16_t state) override;
    std::int32_t info(char *buffer, std::int32_t size) override;
    // The Step and GetPicture pairs run in the library's floating-point state from the tick's
    // start to its end, switched back to the program's only while a new picture is told:
    // between the pairs only this class's own integer work runs.
    void tick(std::uint32_t handle, int maxSteps, SimTickResult &result,
              const PictureArrived &arrived = {}) override;

    // The library's own floating-point state as its last call left it.
    const FpControl &libraryFpControl() const { return libraryFp_; }
    const PictureRoom &pictureRoom() const { return *room_; }

  private:
    template <typename Call> auto call(const char *function, bool isStep, Call &&run);

    std::unique_ptr<PictureRoom> room_;
    FpControl libraryFp_;
    // While a tick runs: the program's state, loaded again only around a told picture.
    const FpControl *tickProgramFp_ = nullptr;
    std::uint64_t stepsDone_ = 0;
};
