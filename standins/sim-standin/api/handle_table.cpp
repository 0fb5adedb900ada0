// SPDX-License-Identifier: MIT
// The map from handles to simulations.
#include "standins/sim-standin/api/handle_table.h"

namespace gtbin {

std::uint32_t HandleTable::add(std::unique_ptr<Simulation> simulation) {
    const std::uint32_t handle = next_;
    // After four billion simulations in one process, wrap around but still skip 0 and any
    // handle that is still live.
    do {
        next_ = next_ == UINT32_MAX ? 1 : next_ + 1;
    } while (live_.contains(next_));
    live_.emplace(handle, std::move(simulation));
    return handle;
}

Simulation *HandleTable::find(std::uint32_t handle) {
    const auto it = live_.find(handle);
    return it == live_.end() ? nullptr : it->second.get();
}

void HandleTable::remove(std::uint32_t handle) {
    live_.erase(handle);
}

} // namespace gtbin
