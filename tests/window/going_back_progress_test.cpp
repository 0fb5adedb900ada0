// SPDX-License-Identifier: MIT
// The going-back bar: opened by the first tick of a replay, a new share at most every 50 ms,
// gone at the replay's end, and opened afresh by a replay after one that was cut short.
#include "frontend/window/going_back_progress.h"

#include <QTest>

using Bar = GoingBackProgress::Bar;

class GoingBackProgressTest : public QObject {
    Q_OBJECT
  private slots:
    void theBarKeepsItsPace() {
        struct Tick {
            std::uint64_t steps;
            std::int64_t nowMs;
            Bar bar;
            int value;
        };
        // Going back to step 400.
        const Tick ticks[] = {
            {100, 0, Bar::Show, 250},  {200, 49, Bar::Keep, 250},  {300, 50, Bar::Show, 750},
            {350, 60, Bar::Keep, 750}, {400, 61, Bar::Close, 750},
        };
        GoingBackProgress progress;
        for (const Tick &tick : ticks) {
            QCOMPARE(progress.update(tick.steps, 400, tick.nowMs), tick.bar);
            QCOMPARE(progress.value(), tick.value);
        }
        // The next replay opens the bar at once, however soon it comes.
        QCOMPARE(progress.update(1, 2, 62), Bar::Show);
        QCOMPARE(progress.value(), 500);
        // A replay cut short leaves the bar shut: the next one opens it at once too.
        progress.closed();
        QCOMPARE(progress.update(1, 4, 63), Bar::Show);
        QCOMPARE(progress.value(), 250);
    }
};

QTEST_GUILESS_MAIN(GoingBackProgressTest)
#include "going_back_progress_test.moc"
