// SPDX-License-Identifier: MIT
// The host's eye on the library while a call runs: whether the calling thread shows a window of
// the library's own (a message box, a dialog), checked from a thread of its own, so that the
// front end can tell a library that waits for the user from one that hangs.
#pragma once

#include "simhost/host_server.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class LibraryWindowWatch final : public simhost::CallWatch {
  public:
    // Told, from the watch's thread and before the call has ended, each time such a window
    // shows up or is gone.
    using Report = std::function<void(bool shown)>;
    // How often a running call is looked at; a call shorter than this is never looked at.
    static constexpr std::chrono::milliseconds kPeriod{100};

    LibraryWindowWatch(unsigned long callingThread, Report report);
    ~LibraryWindowWatch() override;
    LibraryWindowWatch(const LibraryWindowWatch &) = delete;
    LibraryWindowWatch &operator=(const LibraryWindowWatch &) = delete;

    void callBegan() override;
    // Returns once no report of this call is under way or can follow.
    void callEnded() override;

  private:
    void watch();

    const unsigned long callingThread_;
    const Report report_;
    std::mutex mutex_;
    std::condition_variable quitting_;
    bool quit_ = false;
    bool underWay_ = false;
    std::uint64_t calls_ = 0;
    bool shown_ = false;
    void *window_ = nullptr;
    int frontings_ = 0;
    std::thread thread_;
};
