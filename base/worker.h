// SPDX-License-Identifier: MIT
// A thread that works for one owner: the owner keeps its shared state under the worker's lock,
// says when there is work (due), and the worker does it a turn at a time (step), with the lock
// released for whatever is slow. Between turns it sleeps until woken or until a time it named.
// The device output, the GIF encoder and the hosted library's tick run on it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class Worker {
  public:
    using Clock = std::chrono::steady_clock;
    using Lock = std::unique_lock<std::mutex>;

    // What the worker does after a turn: at once another, or sleep until woken (by wake() or
    // stop()) with work due, or until a time has come.
    class Next {
      public:
        static Next again() { return Next(false, std::nullopt); }
        static Next sleep() { return Next(true, std::nullopt); }
        static Next sleepUntil(Clock::time_point time) { return Next(true, time); }

      private:
        friend class Worker;
        Next(bool sleeps, std::optional<Clock::time_point> until)
            : sleeps_(sleeps), until_(until) {}
        bool sleeps_;
        std::optional<Clock::time_point> until_;
    };

    // Both run on the worker's thread, and due() also on the owner's, always under the lock.
    // step() may release the lock for slow work and must hold it again when it returns; when
    // it asks to sleep, due() must say that nothing is due until the owner changes its state.
    Worker(std::function<bool()> due, std::function<Next(Lock &)> step);
    // As stop().
    ~Worker();
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // The lock that guards the owner's state shared with the worker.
    Lock lock() const { return Lock(mutex_); }
    // After a change of that state that may have made work due.
    void wake() { wake_.notify_one(); }
    // Starts the thread unless it runs; with the lock held.
    void start(Lock &held);
    // Waits, with the lock held, until ready() says yes; it is asked again after every turn of
    // the worker and when the thread ends.
    template <typename Ready> void waitFor(Lock &held, Ready ready) const {
        turned_.wait(held, ready);
    }
    // Returns once the worker has nothing due: it sleeps with no work, or it has ended. A time
    // it sleeps until does not count.
    void waitUntilIdle() const;
    // Ends the thread once no work is due (the owner clears what it no longer wants done first)
    // and waits for it. From the owner's thread, without the lock.
    void stop();

  private:
    void run();

    std::function<bool()> due_;
    std::function<Next(Lock &)> step_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    mutable std::condition_variable turned_;
    bool stopping_ = false;
    bool running_ = false;
    bool asleep_ = false;
    std::thread thread_;
};
