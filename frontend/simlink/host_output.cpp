// SPDX-License-Identifier: MIT
// The one copy of the hosts' output that the user asked for, shared by every host's drain.
#include "frontend/simlink/host_output.h"

#include <mutex>
#include <utility>

namespace {

std::mutex copyMutex;
HostOutputCopy hostOutputCopy;

} // namespace

void copyHostOutputTo(HostOutputCopy copy) {
    std::lock_guard lock(copyMutex);
    hostOutputCopy = std::move(copy);
}

void HostOutputTail::take(const char *data, std::size_t size) {
    {
        std::lock_guard lock(copyMutex);
        if (hostOutputCopy)
            hostOutputCopy(data, size);
    }
    tail_.append(data, size);
    if (tail_.size() > kKept)
        tail_.erase(0, tail_.size() - kKept);
}
