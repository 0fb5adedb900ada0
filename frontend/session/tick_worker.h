// SPDX-License-Identifier: MIT
// Where a hosted library's calls that wait for its host (a tick, Init, Exit) run so that they do
// not hold the window: work on a thread of its own, then its end back on the session's thread.
// Tests drive it by hand.
#pragma once

#include <functional>

class TickWorker {
  public:
    virtual ~TickWorker() = default;
    // Runs work elsewhere, then done on the session's thread; one at a time.
    virtual void run(std::function<void()> work, std::function<void()> done) = 0;
    // Waits for a work under way and runs its done at once (not again later); nothing when
    // none is under way.
    virtual void finish() = 0;
};
