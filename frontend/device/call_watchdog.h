// SPDX-License-Identifier: MIT
// Puts a time limit on blocking calls that only another thread can cut short: a device request
// that the driver holds, under Windows' plain synchronous I/O.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Guards one call at a time. Once a guarded call has lasted the limit, the watchdog's own
// thread runs its cancel function, and runs it again every retry interval until the call has
// returned: a cancel that comes while the caller is still on its way into the call finds
// nothing to cancel yet. The cancel function runs while the caller is inside guard(), never
// after guard() has returned, so it cannot reach a later call of the same thread. The thread
// is started by the first guarded call.
class CallWatchdog {
  public:
    using Clock = std::chrono::steady_clock;

    // retryInterval must not exceed limit.
    CallWatchdog(std::chrono::milliseconds limit, std::chrono::milliseconds retryInterval);
    ~CallWatchdog();
    CallWatchdog(const CallWatchdog &) = delete;
    CallWatchdog &operator=(const CallWatchdog &) = delete;

    // Runs call() on the calling thread with cancel() armed for it. Returns whether the limit
    // passed before call() returned, that is whether cancel() ran at least once; what call()
    // itself achieved is for the caller to read.
    bool guard(const std::function<void()> &call, const std::function<void()> &cancel);

  private:
    void run();

    const std::chrono::milliseconds limit_;
    const std::chrono::milliseconds retryInterval_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Under the lock. The guarded call, if one runs now: its cancel function, when that is due
    // next, and whether it ran.
    const std::function<void()> *cancel_ = nullptr;
    Clock::time_point due_{};
    bool cancelled_ = false;
    // The thread waits for a call to be guarded, rather than until a time.
    bool idle_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
