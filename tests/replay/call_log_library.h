// SPDX-License-Identifier: MIT
// A function table that passes every call on to another one and writes each down as a line,
// so that two runs can be compared call by call. A batched tick is written as the steps and
// picture fetches it made in the host.
#pragma once

#include "simapi/sim_functions.h"

#include <string>
#include <vector>

// Only one log can be live at a time: the table's plain C functions find it through a static
// pointer.
class CallLogLibrary {
  public:
    explicit CallLogLibrary(const SimFunctions &inner);
    ~CallLogLibrary();
    CallLogLibrary(const CallLogLibrary &) = delete;
    CallLogLibrary &operator=(const CallLogLibrary &) = delete;

    const SimFunctions &table() const { return table_; }

    // "Init(pong.gtbin)", "Step", "Picture(3fa0...)", "NoPicture", "Keys(129)",
    // "Pad(1,32768)", "Exit"; handles are left out, since every Init may hand out another.
    std::vector<std::string> calls;

  private:
    static CallLogLibrary *current_;
    static std::uint32_t GLOWTILE_CALL init(const char *path);
    static std::int32_t GLOWTILE_CALL exitSim(std::uint32_t handle);
    static std::uint16_t GLOWTILE_CALL step(std::uint32_t handle);
    static std::uint16_t GLOWTILE_CALL getPicture(std::uint32_t handle, std::uint8_t *picture);
    static std::int32_t GLOWTILE_CALL setKeyState(std::uint32_t handle, std::uint8_t keys);
    static std::int32_t GLOWTILE_CALL setSnesKeyState(std::uint32_t handle, std::uint8_t pad,
                                                      std::uint16_t state);
    static void tick(std::uint32_t handle, int maxSteps, SimTickResult *result);

    SimFunctions inner_;
    SimFunctions table_;
};
