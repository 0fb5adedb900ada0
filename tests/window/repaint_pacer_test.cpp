// SPDX-License-Identifier: MIT
// The LEDs' painting pace: at once after a pause, otherwise at the end of the refresh period.
#include "frontend/window/repaint_pacer.h"

#include <QTest>

// Checks the two calculations behind the pace: the refresh rate turned into a period in
// milliseconds, and the time left until the next paint. Times are passed in as plain numbers, so
// no clock or timer is involved.
class RepaintPacerTest : public QObject {
    Q_OBJECT
  private slots:
    void period_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("period");
        // Periods are rounded down: 1000 / 60 is 16.67 and gives 16, 1000 / 144 is 6.94 and gives
        // 6.
        QTest::newRow("60 Hz") << 60.0 << 16;
        QTest::newRow("144 Hz") << 144.0 << 6;
        QTest::newRow("24 Hz, the lowest taken") << 24.0 << 41;
        QTest::newRow("unknown (0)") << 0.0 << 16;
        QTest::newRow("too low") << 23.0 << 16;
        // Rates outside the accepted range fall back to 16. Taken literally, 1001 Hz would round
        // down to a period of 0.
        QTest::newRow("too high") << 1001.0 << 16;
    }
    void period() {
        QFETCH(double, rate);
        QFETCH(int, period);
        QCOMPARE(RepaintPacer::periodMs(rate), period);
    }

    void waits_data() {
        QTest::addColumn<long long>("sincePaint");
        QTest::addColumn<int>("wait");
        QTest::newRow("just painted") << 0LL << 16;
        QTest::newRow("within the period") << 10LL << 6;
        QTest::newRow("at its end") << 16LL << 0;
        // The wait stops at 0 and does not go negative: 16 - 5000 still means paint now.
        QTest::newRow("long after") << 5000LL << 0;
    }
    void waits() {
        QFETCH(long long, sincePaint);
        QFETCH(int, wait);
        RepaintPacer pacer;
        QCOMPARE(pacer.waitBeforePaint(1000, 16), 0); // nothing painted yet: at once
        pacer.painted(1000);
        QCOMPARE(pacer.waitBeforePaint(1000 + sincePaint, 16), wait);
    }
};

QTEST_GUILESS_MAIN(RepaintPacerTest)
#include "repaint_pacer_test.moc"
