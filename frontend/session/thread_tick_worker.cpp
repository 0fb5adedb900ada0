// SPDX-License-Identifier: MIT
// One worker thread for a hosted library's ticks, Init and Exit.
#include "frontend/session/thread_tick_worker.h"

#include <QMetaObject>

ThreadTickWorker::ThreadTickWorker()
    : worker_([this] { return bool(work_); }, [this](Worker::Lock &lock) { return turn(lock); }) {}

ThreadTickWorker::~ThreadTickWorker() {
    {
        const Worker::Lock lock = worker_.lock();
        // A work not yet begun is dropped; one under way ends first. Its end, posted to
        // context_, goes with it.
        work_ = nullptr;
        done_ = nullptr;
        busy_ = false;
    }
    worker_.stop();
}

void ThreadTickWorker::run(std::function<void()> work, std::function<void()> done) {
    {
        Worker::Lock lock = worker_.lock();
        work_ = std::move(work);
        done_ = std::move(done);
        busy_ = true;
        worked_ = false;
        worker_.start(lock);
    }
    worker_.wake();
}

Worker::Next ThreadTickWorker::turn(Worker::Lock &lock) {
    if (!work_)
        return Worker::Next::sleep();
    std::function<void()> work = std::move(work_);
    work_ = nullptr;
    lock.unlock();
    work();
    lock.lock();
    worked_ = true;
    QMetaObject::invokeMethod(
        &context_, [this] { runDone(); }, Qt::QueuedConnection);
    return Worker::Next::again();
}

void ThreadTickWorker::runDone() {
    std::function<void()> done;
    {
        const Worker::Lock lock = worker_.lock();
        // finish() may have run it already, or a newer work may be under way.
        if (!busy_ || !worked_)
            return;
        busy_ = false;
        done = std::move(done_);
    }
    done();
}

void ThreadTickWorker::finish() {
    {
        const Worker::Lock lock = worker_.lock();
        if (!busy_)
            return;
    }
    // Only this thread hands work over, so once the worker is idle the work has run.
    worker_.waitUntilIdle();
    runDone();
}
