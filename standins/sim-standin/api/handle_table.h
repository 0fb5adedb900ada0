// SPDX-License-Identifier: MIT
// The library's only mutable state: the live simulations by handle, and the next handle to give.
#pragma once

#include "standins/sim-standin/core/simulation.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace gtbin {

class HandleTable {
  public:
    // Handles start at 1 and are never given out twice.
    std::uint32_t add(std::unique_ptr<Simulation> simulation);
    // Null for 0, unknown and ended handles.
    Simulation *find(std::uint32_t handle);
    void remove(std::uint32_t handle);

  private:
    std::unordered_map<std::uint32_t, std::unique_ptr<Simulation>> live_;
    std::uint32_t next_ = 1;
};

} // namespace gtbin
