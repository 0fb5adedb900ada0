// SPDX-License-Identifier: MIT
// A library in this process that shows a window of its own inside a call (a message box, a
// dialog): its message loop lets our timers in, so a timer of the watch looks, while a call on
// this thread has lasted a whole period, whether the thread shows a window that is none of
// ours. Only Windows libraries do this; elsewhere the watch does nothing.
#pragma once

#include "frontend/session/library_guard.h"
#include "simapi/sim_library.h"

#include <QTimer>

#include <chrono>
#include <cstdint>

class InProcessWindowWatch {
  public:
    static constexpr std::chrono::milliseconds kPeriod{100};

    // Tells changed of each window that shows up or is gone, on this thread, inside the call.
    InProcessWindowWatch(const LibraryGuard &guard, OwnWindowChanged changed);
    InProcessWindowWatch(const InProcessWindowWatch &) = delete;
    InProcessWindowWatch &operator=(const InProcessWindowWatch &) = delete;

  private:
    void look();

    const LibraryGuard &guard_;
    OwnWindowChanged changed_;
    QTimer timer_;
    std::uint64_t seen_ = 0;
    void *window_ = nullptr;
};
