// SPDX-License-Identifier: MIT
// A library that passes every call on to another one and writes each down as a line, so that
// two runs can be compared call by call. A hosted tick (also one of a stretch) is written as the
// steps and picture fetches it made in the host.
#pragma once

#include "tests/support/forwarding_library.h"

#include <string>
#include <vector>

class CallLogLibrary : public ForwardingLibrary {
  public:
    explicit CallLogLibrary(SimLibrary &inner) : ForwardingLibrary(inner) {}
    CallLogLibrary(const CallLogLibrary &) = delete;
    CallLogLibrary &operator=(const CallLogLibrary &) = delete;

    // "Init(pong.gtbin)", "Step", "Picture(3fa0...)", "NoPicture", "Keys(129)",
    // "Pad(1,32768)", "Exit"; handles are left out, since every Init may hand out another.
    std::vector<std::string> calls;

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
    void logHostedTick(const SimTickResult &result);
};
