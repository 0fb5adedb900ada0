// SPDX-License-Identifier: MIT
// Watching the calling thread's windows while the library runs a call.
#include "simhost/library_window_watch.h"

#include "simlink/thread_windows.h"

LibraryWindowWatch::LibraryWindowWatch(unsigned long callingThread, Report report)
    : callingThread_(callingThread), report_(std::move(report)), thread_([this] { watch(); }) {}

LibraryWindowWatch::~LibraryWindowWatch() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    quitting_.notify_all();
    thread_.join();
}

// No wake-up per call: a tick's calls come a hundred times a second and last far less than a
// period, so the watch only counts them and looks at one that outlasts a whole period.
void LibraryWindowWatch::callBegan() {
    std::lock_guard lock(mutex_);
    ++calls_;
    underWay_ = true;
}

void LibraryWindowWatch::callEnded() {
    std::lock_guard lock(mutex_);
    underWay_ = false;
    // The reply itself tells the front end that the window's wait is over.
    shown_ = false;
    window_ = nullptr;
}

void LibraryWindowWatch::watch() {
    std::unique_lock lock(mutex_);
    std::uint64_t seen = 0;
    for (;;) {
        if (quitting_.wait_for(lock, kPeriod, [this] { return quit_; }))
            return;
        const bool lasting = underWay_ && calls_ == seen;
        seen = calls_;
        if (!lasting)
            continue;
        void *const window = libraryWindowOfThread(callingThread_);
        if ((window != nullptr) != shown_) {
            shown_ = window != nullptr;
            report_(shown_);
        }
        if (window != window_) {
            window_ = window;
            frontings_ = 0;
        }
        // Twice: the front end lets this process take the foreground only once it has heard.
        if (window && frontings_ < 2) {
            ++frontings_;
            bringWindowToFront(window);
        }
    }
}
