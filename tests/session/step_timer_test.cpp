// SPDX-License-Identifier: MIT
// The step timers on the real event loop: a started timer ticks, restarting or stopping it
// drops an expiry that has not been handled yet, and a stopped one stays quiet.
#include "frontend/session/platform_step_timer.h"
#include "frontend/session/qt_step_timer.h"
#ifdef __linux__
#include "frontend/session/timerfd_step_timer.h"
#endif

#include <QTest>

#include <memory>

namespace {
std::unique_ptr<StepTimer> makeTimer(const QString &kind) {
#ifdef __linux__
    if (kind == QLatin1String("timerfd"))
        return std::make_unique<TimerFdStepTimer>();
#endif
    if (kind == QLatin1String("platform"))
        return makePlatformStepTimer();
    return std::make_unique<QtStepTimer>();
}
} // namespace

class StepTimerTest : public QObject {
    Q_OBJECT
  private slots:
    void ticksUntilStopped_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("Qt") << QStringLiteral("qt");
        QTest::newRow("platform") << QStringLiteral("platform");
#ifdef __linux__
        QTest::newRow("timerfd") << QStringLiteral("timerfd");
#endif
    }
    void ticksUntilStopped() {
        QFETCH(QString, kind);
        const std::unique_ptr<StepTimer> timer = makeTimer(kind);
        int ticks = 0;
        timer->setTickHandler([&] {
            ++ticks;
            timer->start(10); // as the session does after every tick
        });
        QVERIFY(!timer->isActive());
        timer->start(10);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 10);
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 10000);

        // An expiry that came while the loop was busy is dropped by the stop.
        timer->start(10);
        QTest::qSleep(30);
        timer->stop();
        const int stoppedAt = ticks;
        QTest::qWait(50); // real time is the point: nothing may tick meanwhile
        QCOMPARE(ticks, stoppedAt);
        QVERIFY(!timer->isActive());

        // Likewise a restart: the new countdown runs in full.
        timer->start(10);
        QTest::qSleep(30);
        timer->start(1000);
        QTest::qWait(50);
        QCOMPARE(ticks, stoppedAt);
        QCOMPARE(timer->interval(), 1000);
    }
};

QTEST_GUILESS_MAIN(StepTimerTest)
#include "step_timer_test.moc"
