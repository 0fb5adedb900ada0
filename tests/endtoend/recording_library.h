// SPDX-License-Identifier: MIT
// A function table that passes every call on to another one and records what went through:
// the key states handed to the library, the steps run and the pictures delivered.
#pragma once

#include "loop/picture.h"
#include "simapi/sim_functions.h"

#include <cstdint>
#include <vector>

// One SetKeyState (pad -1) or SetSnesKeyState (pad 0 or 1) call.
struct KeyCall {
    int pad;
    unsigned value;
    friend bool operator==(const KeyCall &, const KeyCall &) = default;
};

// Only one recorder can be live at a time: the table's plain C functions find it through a
// static pointer.
class RecordingLibrary {
  public:
    explicit RecordingLibrary(const SimFunctions &inner);
    ~RecordingLibrary();
    RecordingLibrary(const RecordingLibrary &) = delete;
    RecordingLibrary &operator=(const RecordingLibrary &) = delete;

    // The table to hand to the window.
    const SimFunctions &table() const { return table_; }

    std::vector<KeyCall> keyCalls;
    int steps = 0;
    // Every picture for which GetPicture reported a new one, in order.
    std::vector<Picture> pictures;
    // While set, GetPicture reports no new picture whatever the library says, so that the
    // last one recorded stays the newest.
    bool withholdPictures = false;

  private:
    static RecordingLibrary *current_;
    static std::uint16_t GLOWTILE_CALL step(std::uint32_t handle);
    static std::uint16_t GLOWTILE_CALL getPicture(std::uint32_t handle, std::uint8_t *picture);
    static std::int32_t GLOWTILE_CALL setKeyState(std::uint32_t handle, std::uint8_t keys);
    static std::int32_t GLOWTILE_CALL setSnesKeyState(std::uint32_t handle, std::uint8_t pad,
                                                      std::uint16_t state);

    SimFunctions inner_;
    SimFunctions table_;
};
