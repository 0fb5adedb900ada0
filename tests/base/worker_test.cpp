// SPDX-License-Identifier: MIT
// The worker: work handed over is done in order on its own thread, the owner can wait for room
// and for idleness, stopping finishes what is due, and a time it sleeps until neither holds up
// idleness nor stopping.
#include "base/worker.h"

#include <QTest>

#include <deque>
#include <thread>
#include <vector>

namespace {

// An owner with a queue of numbers that its worker takes one at a time, with the lock released
// while it "works".
struct QueueOwner {
    std::deque<int> queue;
    std::vector<int> done;
    std::vector<std::thread::id> threads;
    Worker worker{[this] { return !queue.empty(); },
                  [this](Worker::Lock &lock) {
                      if (queue.empty())
                          return Worker::Next::sleep();
                      const int item = queue.front();
                      queue.pop_front();
                      lock.unlock();
                      threads.push_back(std::this_thread::get_id());
                      lock.lock();
                      done.push_back(item);
                      return Worker::Next::again();
                  }};

    void push(int item, std::size_t room) {
        Worker::Lock lock = worker.lock();
        worker.waitFor(lock, [&] { return queue.size() < room; });
        queue.push_back(item);
        worker.start(lock);
        lock.unlock();
        worker.wake();
    }
};

} // namespace

class WorkerTest : public QObject {
    Q_OBJECT
  private slots:
    void workIsDoneInOrderOnItsOwnThread() {
        QueueOwner owner;
        // Room for one: every push but the first waits for a turn of the worker.
        for (int i = 1; i <= 50; ++i)
            owner.push(i, 1);
        owner.worker.waitUntilIdle();
        std::vector<int> expected(50);
        for (int i = 0; i < 50; ++i)
            expected[std::size_t(i)] = i + 1;
        QCOMPARE(owner.done, expected);
        for (const std::thread::id &id : owner.threads)
            QVERIFY(id != std::this_thread::get_id());
    }

    void stopFinishesWhatIsDueAndTheWorkerStartsAgain() {
        QueueOwner owner;
        {
            Worker::Lock lock = owner.worker.lock();
            owner.queue = {1, 2, 3};
            owner.worker.start(lock);
        }
        owner.worker.stop();
        QCOMPARE(owner.done, (std::vector<int>{1, 2, 3}));
        owner.push(4, 10);
        owner.worker.stop();
        QCOMPARE(owner.done, (std::vector<int>{1, 2, 3, 4}));
    }

    // A time that has come wakes the worker with nothing due; one far off keeps it asleep, yet
    // it counts as idle and stops at once.
    void aTimeToSleepUntil() {
        int turns = 0;
        Worker worker([] { return false; },
                      [&](Worker::Lock &) {
                          ++turns;
                          const auto later =
                              turns < 3 ? std::chrono::hours(0) : std::chrono::hours(1);
                          return Worker::Next::sleepUntil(Worker::Clock::now() + later);
                      });
        {
            Worker::Lock lock = worker.lock();
            worker.start(lock);
            worker.waitFor(lock, [&] { return turns >= 3; });
        }
        worker.waitUntilIdle();
        worker.stop();
        QCOMPARE(turns, 3);
    }
};

QTEST_MAIN(WorkerTest)
#include "worker_test.moc"
