// SPDX-License-Identifier: MIT
// One tick of the step scheduler and the LED colour rule, over the fake library.
#include "tests/support/fake_sim_library.h"

#include <QTest>

// Runs single ticks against a fake library whose step and picture results are scripted, then
// checks the interval, the step count, the order of the calls and the pictures handed back. The
// script has to be filled before tick() is called, since the fake answers from it. No state is
// shared: each tick test builds its own fake and result. The colour rule is checked alone, without
// a fake. Registering the vector type lets a data table hold it as a column.
Q_DECLARE_METATYPE(std::vector<std::uint16_t>)

class StepSchedulerTest : public QObject {
    Q_OBJECT
  private slots:
    void tick_data() {
        QTest::addColumn<std::vector<std::uint16_t>>("results");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("interval");
        using V = std::vector<std::uint16_t>;
        QTest::newRow("0 0 0 25") << V{0, 0, 0, 25} << 4 << 25;
        QTest::newRow("first 1") << V{1, 0} << 1 << 10;
        QTest::newRow("first 9") << V{9} << 1 << 10;
        QTest::newRow("first 10") << V{10} << 1 << 10;
        // No step names an interval here, so the step limit ends the tick and the interval falls
        // back to the least, 10.
        QTest::newRow("thirty zeros") << V(31, 0) << 30 << 10;
        // Results with the top bit set have to stay unsigned: as a signed 16-bit number, 0x8000
        // would be -32768.
        QTest::newRow("0x8000") << V{0x8000} << 1 << 32768;
        QTest::newRow("0xFFFF") << V{0xFFFF} << 1 << 65535;
        // The thirtieth step is the last one allowed, and its result still counts: 40, not the
        // fallback of 10.
        QTest::newRow("29 zeros then 40") << [] {
            V v(29, 0);
            v.push_back(40);
            return v;
        }() << 30 << 40;
    }
    void tick() {
        QFETCH(std::vector<std::uint16_t>, results);
        QFETCH(int, steps);
        QFETCH(int, interval);
        FakeSimLibrary fake;
        fake.stepResults.assign(results.begin(), results.end());
        SimTickResult result;
        fake.tick(3, kMaxStepsPerTick, result, {});
        QCOMPARE(result.interval, interval);
        QCOMPARE(result.steps, steps);
        // Exactly one picture fetch after each step, the last step's included.
        QCOMPARE(int(fake.calls.size()), 2 * steps);
        for (std::size_t i = 0; i < fake.calls.size(); ++i)
            QCOMPARE(QString::fromStdString(fake.calls[i]),
                     i % 2 ? QStringLiteral("GetPicture(3)") : QStringLiteral("Step(3)"));
    }

    void ledColourRule_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("red");
        // Each value adds 13 to a base of 31, up to 255: 15 gives 31 + 195 = 226, while 18 would
        // give 265 and is capped.
        for (auto [v, r] :
             {std::pair{0, 31}, {1, 44}, {15, 226}, {16, 239}, {17, 252}, {18, 255}, {255, 255}})
            QTest::addRow("%d", v) << v << r;
    }
    void ledColourRule() {
        QFETCH(int, value);
        QFETCH(int, red);
        QCOMPARE(int(ledRed(std::uint8_t(value))), red);
    }

    void aTickTakesAnyNonZeroPictureResultAsNew() {
        FakeSimLibrary fake;
        Picture delivered{};
        delivered[519] = 9;
        fake.stepResults = {0, 0, 0, 25};
        // One result for each step: the 0 brings no picture, so the new ones belong to steps 2, 3
        // and 4, counted from 1.
        fake.pictureResults = {0, 0xFFFF, 0x8000, 1};
        // The last new picture is left unwritten: its buffer must be a fresh, zeroed one.
        fake.pictures = {delivered, delivered};
        SimTickResult result;
        // Stale bytes, as a reused result would hold; if they were not cleared, the third picture
        // would show 0xEE.
        for (auto &picture : result.pictures)
            picture.fill(0xEE);
        fake.tick(1, kMaxStepsPerTick, result, {});
        QCOMPARE(result.pictureCount, 3);
        QCOMPARE(int(result.pictureSteps[0]), 2);
        QCOMPARE(int(result.pictureSteps[1]), 3);
        QCOMPARE(int(result.pictureSteps[2]), 4);
        QCOMPARE(Picture(result.pictures[0]), delivered);
        QCOMPARE(Picture(result.pictures[1]), delivered);
        QCOMPARE(Picture(result.pictures[2]), Picture{});
    }

    // A playback's tick ends where a recorded key is due, as if that step had asked for none.
    void aShortTickEndsAtItsLimit() {
        FakeSimLibrary fake;
        SimTickResult result;
        fake.stepResults = {0, 0, 0, 0};
        fake.tick(1, 2, result, {});
        QCOMPARE(result.steps, 2);
        QCOMPARE(result.interval, kMinTickIntervalMs);
    }
};

QTEST_GUILESS_MAIN(StepSchedulerTest)
#include "step_scheduler_test.moc"
