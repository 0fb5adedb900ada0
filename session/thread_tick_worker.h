// SPDX-License-Identifier: MIT
// The tick worker of the program: one thread of its own, and the event loop of the session's
// thread for the ends.
#pragma once

#include "session/tick_worker.h"

#include <QObject>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class ThreadTickWorker : public TickWorker {
  public:
    ThreadTickWorker();
    ~ThreadTickWorker() override;
    ThreadTickWorker(const ThreadTickWorker &) = delete;
    ThreadTickWorker &operator=(const ThreadTickWorker &) = delete;

    void run(std::function<void()> work, std::function<void()> done) override;
    void finish() override;

  private:
    void serve();
    void runDone();

    QObject context_; // on the session's thread: the ends are posted to it
    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> work_;
    std::function<void()> done_;
    bool busy_ = false;   // a work is waiting or running
    bool worked_ = false; // it has run; done_ is due
    bool quit_ = false;
    std::thread thread_;
};
