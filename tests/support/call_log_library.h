// SPDX-License-Identifier: MIT
// A library that passes every call on to another one and writes each down, so that two runs
// compare call by call: every call as a line, the key calls, the steps run and the pictures
// delivered. A hosted tick (also one of a stretch) is written as the steps, picture fetches and
// key calls it made in the host.
#pragma once

#include "frontend/picture/picture.h"
#include "tests/support/forwarding_library.h"

#include <memory>
#include <string>
#include <vector>

// One SetKeyState (pad -1) or SetSnesKeyState (pad 0 or 1) call.
struct KeyCall {
    int pad;
    unsigned value;
    friend bool operator==(const KeyCall &, const KeyCall &) = default;
};

class CallLogLibrary : public ForwardingLibrary {
  public:
    explicit CallLogLibrary(SimLibrary &inner) : ForwardingLibrary(inner) {}
    // Keeps the inner library alive as long as this one.
    explicit CallLogLibrary(std::shared_ptr<SimLibrary> inner)
        : ForwardingLibrary(*inner), owned_(std::move(inner)) {}
    CallLogLibrary(const CallLogLibrary &) = delete;
    CallLogLibrary &operator=(const CallLogLibrary &) = delete;

    // "Init(pong.gtbin)", "Step", "Picture(3fa0...)", "NoPicture", "Keys(129)",
    // "Pad(1,32768)", "Exit"; handles are left out, since every Init may hand out another.
    std::vector<std::string> calls;
    std::vector<KeyCall> keyCalls;
    int steps = 0;
    // Every picture for which GetPicture reported a new one, in order.
    std::vector<Picture> pictures;
    // While set, GetPicture in this process reports no new picture whatever the library says,
    // so that the last one recorded stays the newest.
    bool withholdPictures = false;

    // The calls with the steps between two other calls as one line, "Steps(12)", whatever
    // the ticks, and the picture fetches left out: two plays compare whatever their ticks.
    std::vector<std::string> stepRuns() const;

    std::uint32_t init(const char *path) override;
    std::int32_t exit(std::uint32_t handle) override;
    std::uint16_t step(std::uint32_t handle) override;
    std::uint16_t getPicture(std::uint32_t handle, std::uint8_t *picture) override;
    std::int32_t setKeyState(std::uint32_t handle, std::uint8_t keys) override;
    std::int32_t setSnesKeyState(std::uint32_t handle, std::uint8_t pad,
                                 std::uint16_t state) override;
    void tick(std::uint32_t handle, int maxSteps, SimTickResult &result,
              const PictureArrived &arrived) override;
    void stretch(std::uint32_t handle, const SimStretchLimits &limits, SimStretchResult &result,
                 const StretchEnough &enough) override;

  private:
    void logPicture(const std::uint8_t *picture);
    void logHostedTick(const SimTickResult &result);

    std::shared_ptr<SimLibrary> owned_;
};
