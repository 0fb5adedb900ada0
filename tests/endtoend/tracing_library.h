// SPDX-License-Identifier: MIT
// A library that passes every call on to another one and keeps a trace of what went through: the
// key states handed to the library, the steps run and the pictures delivered.
#pragma once

#include "loop/picture.h"
#include "tests/support/forwarding_library.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One SetKeyState (pad -1) or SetSnesKeyState (pad 0 or 1) call.
struct KeyCall {
    int pad;
    unsigned value;
    friend bool operator==(const KeyCall &, const KeyCall &) = default;
};

class TracingLibrary : public ForwardingLibrary {
  public:
    explicit TracingLibrary(SimLibrary &inner) : ForwardingLibrary(inner) {}
    // Keeps the inner library alive as long as this one.
    explicit TracingLibrary(std::shared_ptr<SimLibrary> inner)
        : ForwardingLibrary(*inner), owned_(std::move(inner)) {}
    TracingLibrary(const TracingLibrary &) = delete;
    TracingLibrary &operator=(const TracingLibrary &) = delete;

    std::vector<KeyCall> keyCalls;
    // Every call in order, as "init", "exit", "keys 04", "pad 0 8000" and "steps 12" for the
    // steps run one after the other (whatever the ticks), so that two plays compare.
    std::vector<std::string> calls;
    int steps = 0;
    // Every picture for which GetPicture reported a new one, in order.
    std::vector<Picture> pictures;
    // While set, GetPicture reports no new picture whatever the library says, so that the
    // last one recorded stays the newest.
    bool withholdPictures = false;

    std::uint32_t init(const char *path) override;
    std::int32_t exit(std::uint32_t handle) override;
    std::uint16_t step(std::uint32_t handle) override;
    std::uint16_t getPicture(std::uint32_t handle, std::uint8_t *picture) override;
    std::int32_t setKeyState(std::uint32_t handle, std::uint8_t keys) override;
    std::int32_t setSnesKeyState(std::uint32_t handle, std::uint8_t pad,
                                 std::uint16_t state) override;

  private:
    std::shared_ptr<SimLibrary> owned_;
};
