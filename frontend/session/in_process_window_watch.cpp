// SPDX-License-Identifier: MIT
// Looking for the in-process library's own window while one of its calls lasts.
#include "frontend/session/in_process_window_watch.h"

#if defined(_WIN32)
#include "frontend/simlink/thread_windows.h"

#include <windows.h>
#endif

InProcessWindowWatch::InProcessWindowWatch(const LibraryGuard &guard, OwnWindowChanged changed)
    : guard_(guard), changed_(std::move(changed)) {
#if defined(_WIN32)
    // A few wake-ups a second, whatever the ticks do: starting a timer for each call would cost
    // more than the calls themselves.
    QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
    timer_.start(kPeriod);
#endif
}

void InProcessWindowWatch::look() {
#if defined(_WIN32)
    const bool lasting = guard_.insideCall() && guard_.callsBegun() == seen_;
    seen_ = guard_.callsBegun();
    void *const window = lasting ? libraryWindowOfThread(GetCurrentThreadId()) : nullptr;
    if (window == window_)
        return;
    const bool wasShown = window_ != nullptr;
    window_ = window;
    if (window)
        bringWindowToFront(window);
    if (wasShown != (window != nullptr))
        changed_(window != nullptr);
#endif
}
