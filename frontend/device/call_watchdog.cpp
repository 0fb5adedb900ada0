// SPDX-License-Identifier: MIT
// The watchdog's thread: sleeps until a guarded call is due to be cancelled, cancels it, and
// tries again while the call has not returned.
#include "frontend/device/call_watchdog.h"

CallWatchdog::CallWatchdog(std::chrono::milliseconds limit, std::chrono::milliseconds retryInterval)
    : limit_(limit), retryInterval_(retryInterval) {}

CallWatchdog::~CallWatchdog() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool CallWatchdog::guard(const std::function<void()> &call, const std::function<void()> &cancel) {
    {
        const std::lock_guard lock(mutex_);
        if (!thread_.joinable()) {
            thread_ = std::thread(&CallWatchdog::run, this);
        }
        cancel_ = &cancel;
        due_ = Clock::now() + limit_;
        cancelled_ = false;
        // A thread sleeping until an earlier call's time wakes by then and finds this call's,
        // which is later; only one waiting for a call needs telling. So a stream of calls that
        // all return in time wakes it about once a limit, not once a call.
        if (idle_) {
            wake_.notify_one();
        }
    }
    call();
    // Once the lock is ours no cancel runs any more, and none can start for this call.
    const std::lock_guard lock(mutex_);
    cancel_ = nullptr;
    return cancelled_;
}

void CallWatchdog::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (cancel_ == nullptr) {
            idle_ = true;
            wake_.wait(lock);
            idle_ = false;
            continue;
        }
        if (Clock::now() < due_) {
            wake_.wait_until(lock, due_);
            continue;
        }
        // With the lock held: the caller cannot leave guard() meanwhile.
        (*cancel_)();
        cancelled_ = true;
        due_ = Clock::now() + retryInterval_;
    }
}
