// SPDX-License-Identifier: MIT
// The tick worker of the program: a Worker thread of its own for a hosted library's ticks, Init
// and Exit, and the event loop of the session's thread for the ends.
#pragma once

#include "base/worker.h"
#include "frontend/session/tick_worker.h"

#include <QObject>

#include <functional>

class ThreadTickWorker : public TickWorker {
  public:
    ThreadTickWorker();
    ~ThreadTickWorker() override;
    ThreadTickWorker(const ThreadTickWorker &) = delete;
    ThreadTickWorker &operator=(const ThreadTickWorker &) = delete;

    void run(std::function<void()> work, std::function<void()> done) override;
    void finish() override;

  private:
    Worker::Next turn(Worker::Lock &lock);
    void runDone();

    QObject context_; // on the session's thread: the ends are posted to it
    // Under the worker's lock.
    std::function<void()> work_; // handed over, not yet begun
    std::function<void()> done_;
    bool busy_ = false;   // a work is waiting or running, or its done is due
    bool worked_ = false; // it has run; done_ is due
    Worker worker_;
};
