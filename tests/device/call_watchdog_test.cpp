// SPDX-License-Identifier: MIT
// The watchdog that cuts a stalled device call short: a call that outlasts the limit is
// cancelled, again and again while a cancel finds nothing to cancel, and no cancel ever reaches
// a call that has returned.
#include "frontend/device/call_watchdog.h"

#include <QTest>

#include <condition_variable>
#include <mutex>

namespace {

using std::chrono::milliseconds;

// A call that blocks until it has been cancelled a given number of times, as a request the
// driver holds does; the first cancels find nothing, as one that comes before the call has
// reached the driver.
class HeldCall {
  public:
    explicit HeldCall(int cancelsNeeded) : needed_(cancelsNeeded) {}
    void call() {
        std::unique_lock lock(mutex_);
        cancelled_.wait(lock, [&] { return cancels_ >= needed_; });
    }
    void cancel() {
        const std::lock_guard lock(mutex_);
        ++cancels_;
        cancelled_.notify_all();
    }
    int cancels() {
        const std::lock_guard lock(mutex_);
        return cancels_;
    }

  private:
    const int needed_;
    std::mutex mutex_;
    std::condition_variable cancelled_;
    int cancels_ = 0;
};

} // namespace

class CallWatchdogTest : public QObject {
    Q_OBJECT
  private slots:
    void callWithinTheLimitIsLeftAlone() {
        CallWatchdog watchdog(milliseconds(60000), milliseconds(1));
        int cancels = 0;
        int calls = 0;
        for (int i = 0; i < 3; ++i)
            QVERIFY(!watchdog.guard([&] { ++calls; }, [&] { ++cancels; }));
        QCOMPARE(calls, 3);
        QCOMPARE(cancels, 0);
    }

    void heldCallIsCancelledUntilItReturns_data() {
        QTest::addColumn<int>("cancelsNeeded");
        QTest::newRow("the first cancel frees it") << 1;
        QTest::newRow("the first cancels find nothing") << 3;
    }

    void heldCallIsCancelledUntilItReturns() {
        QFETCH(int, cancelsNeeded);
        CallWatchdog watchdog(milliseconds(20), milliseconds(1));
        HeldCall held(cancelsNeeded);
        QVERIFY(watchdog.guard([&] { held.call(); }, [&] { held.cancel(); }));
        QVERIFY(held.cancels() >= cancelsNeeded);
    }

    // A call that returned is never cancelled afterwards: not while the next call is held
    // past the limit and cancelled, nor by the thread going on with its work.
    void noCancelReachesACallThatReturned() {
        CallWatchdog watchdog(milliseconds(20), milliseconds(1));
        int earlierCancels = 0;
        const bool earlierLate = watchdog.guard([] {}, [&] { ++earlierCancels; });
        const int cancelsWhenItReturned = earlierCancels;
        QCOMPARE(earlierLate, cancelsWhenItReturned > 0);

        HeldCall held(2);
        QVERIFY(watchdog.guard([&] { held.call(); }, [&] { held.cancel(); }));
        const int heldCancels = held.cancels();
        QCOMPARE(earlierCancels, cancelsWhenItReturned);

        // And the held call's cancels stopped with it: a later call held past the limit gets
        // its own, and the held one's count stays.
        HeldCall later(1);
        QVERIFY(watchdog.guard([&] { later.call(); }, [&] { later.cancel(); }));
        QCOMPARE(held.cancels(), heldCancels);
        QCOMPARE(earlierCancels, cancelsWhenItReturned);
    }
};

QTEST_APPLESS_MAIN(CallWatchdogTest)
#include "call_watchdog_test.moc"
