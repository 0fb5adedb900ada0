// SPDX-License-Identifier: MIT
// The worker's thread: turns while work is due, sleeps between.
#include "base/worker.h"

// Runs step_ on one thread under mutex_, again and again until it asks to sleep; wake_ carries
// news to that thread, turned_ carries it back to those who wait.
Worker::Worker(std::function<bool()> due, std::function<Next(Lock &)> step)
    : due_(std::move(due)), step_(std::move(step)) {}

Worker::~Worker() {
    stop();
}

void Worker::start(Lock &) {
    if (thread_.joinable())
        return;
    stopping_ = false;
    // Set here and not in run(), so that waitUntilIdle() straight after start() does not take the
    // new thread for an ended one.
    running_ = true;
    thread_ = std::thread(&Worker::run, this);
}

void Worker::run() {
    Lock lock(mutex_);
    for (;;) {
        // A stop alone does not end the loop: work still due is done first.
        if (stopping_ && !due_())
            break;
        const Next next = step_(lock);
        turned_.notify_all();
        if (!next.sleeps_)
            continue;
        asleep_ = true;
        turned_.notify_all();
        const auto woken = [&] { return stopping_ || due_(); };
        if (next.until_)
            wake_.wait_until(lock, *next.until_, woken);
        else
            wake_.wait(lock, woken);
        asleep_ = false;
    }
    running_ = false;
    turned_.notify_all();
}

void Worker::waitUntilIdle() const {
    Lock lock(mutex_);
    // asleep_ stays true until the woken thread holds the lock again, so due_() is asked as well.
    turned_.wait(lock, [&] { return !running_ || (asleep_ && !due_()); });
}

void Worker::stop() {
    {
        const Lock lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}
