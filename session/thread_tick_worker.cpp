// SPDX-License-Identifier: MIT
// One worker thread for the hosted ticks.
#include "session/thread_tick_worker.h"

#include <QMetaObject>

// Hands one work at a time to a worker thread and brings its end back to the thread that owns
// context_. busy_ and worked_, guarded by mutex_, carry a work from waiting through running to
// ended. runDone(), posted to the event loop or called by finish(), clears busy_, so done runs
// once whichever comes first.
ThreadTickWorker::ThreadTickWorker() : thread_([this] { serve(); }) {}

ThreadTickWorker::~ThreadTickWorker() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ThreadTickWorker::run(std::function<void()> work, std::function<void()> done) {
    {
        std::lock_guard lock(mutex_);
        work_ = std::move(work);
        done_ = std::move(done);
        busy_ = true;
        worked_ = false;
    }
    changed_.notify_all();
}

void ThreadTickWorker::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || (busy_ && !worked_); });
        if (quit_)
            return;
        std::function<void()> work = std::move(work_);
        lock.unlock();
        work();
        lock.lock();
        worked_ = true;
        changed_.notify_all();
        QMetaObject::invokeMethod(
            &context_, [this] { runDone(); }, Qt::QueuedConnection);
    }
}

void ThreadTickWorker::runDone() {
    std::function<void()> done;
    {
        std::lock_guard lock(mutex_);
        // finish() may have run it already, or a newer work may be under way.
        if (!busy_ || !worked_)
            return;
        busy_ = false;
        done = std::move(done_);
    }
    // Called with the mutex released: done may hand over the next work through run(), which locks
    // the same mutex.
    done();
}

void ThreadTickWorker::finish() {
    {
        std::unique_lock lock(mutex_);
        if (!busy_)
            return;
        changed_.wait(lock, [this] { return worked_; });
    }
    runDone();
}
