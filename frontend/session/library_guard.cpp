// SPDX-License-Identifier: MIT
// The gate of the run's library calls.
#include "frontend/session/library_guard.h"

#include <utility>

void LibraryGuard::whenFree(std::function<void()> work) {
    // Behind whatever waits already, so that the library gets everything in the order it came.
    waiting_.push_back(std::move(work));
    settle();
}

void LibraryGuard::settle() {
    // A work that settles again (its own call returned) leaves the rest to the loop below.
    if (settling_)
        return;
    settling_ = true;
    while (!busy() && !waiting_.empty()) {
        std::function<void()> work = std::move(waiting_.front());
        waiting_.pop_front();
        work();
    }
    settling_ = false;
}
