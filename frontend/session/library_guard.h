// SPDX-License-Identifier: MIT
// The one gate every call of the run to its library passes through, so that no call ever starts
// while another is running. A call can be away on the tick worker, or still running on this
// thread while a window of the library's own (a message box with its own message loop) lets
// our timer and the window's events in: either way the library is busy, ticks that come
// meanwhile are dropped, and whatever else must reach the library waits, in the order it came,
// until the call has returned.
#pragma once

#include "simapi/sim_library.h"

#include <cstdint>
#include <deque>
#include <functional>

class LibraryGuard {
  public:
    explicit LibraryGuard(SimLibrary &library) : library_(library) {}
    LibraryGuard(const LibraryGuard &) = delete;
    LibraryGuard &operator=(const LibraryGuard &) = delete;

    // The library, for one call of the caller's inside call() or an away tick.
    SimLibrary &simLibrary() { return library_; }
    const SimLibrary &simLibrary() const { return library_; }

    // Runs call on the library now, marked busy meanwhile. Only while not busy().
    template <typename Call> decltype(auto) call(Call &&call) {
        if (calling_ == 0)
            ++callsBegun_;
        const Running running(calling_);
        return call(library_);
    }
    // Calls begun on this thread, nested ones not counted: the same number twice, with a call
    // running both times, means one call has lasted all along.
    std::uint64_t callsBegun() const { return callsBegun_; }

    // A call is running: on this thread (we are inside it) or away on the worker.
    bool busy() const { return calling_ > 0 || away_; }
    // We are inside a call on this thread: nothing can wait for it here.
    bool insideCall() const { return calling_ > 0; }
    // A call (a tick, a hosted Init, Exit or key call) has gone to the worker, or has come back
    // from it.
    void setAway(bool away) { away_ = away; }
    bool away() const { return away_; }

    // Runs work now when the library is not busy, else once it is free again (see settle()),
    // after what came before it.
    void whenFree(std::function<void()> work);
    // Runs what waited, in order, once the library is free; nothing while it is busy.
    void settle();

  private:
    class Running {
      public:
        explicit Running(int &count) : count_(count) { ++count_; }
        ~Running() { --count_; }
        Running(const Running &) = delete;
        Running &operator=(const Running &) = delete;

      private:
        int &count_;
    };

    SimLibrary &library_;
    int calling_ = 0;
    std::uint64_t callsBegun_ = 0;
    bool away_ = false;
    bool settling_ = false;
    std::deque<std::function<void()>> waiting_;
};
