// SPDX-License-Identifier: MIT
// One tick of the step scheduler and the LED colour rule, over a scripted Step function.
#include "loop/step_scheduler.h"
#include "tests/support/fake_sim_library.h"

#include <QTest>

// Runs runTick, ledRed and fetchPicture, the first and last against a fake library whose answers
// are scripted beforehand. The tick rows pair step results with the number of steps and the
// interval they must lead to. The fake also logs its calls, which lets the test see when runTick
// invokes its callback.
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
        // The first non-zero result ends the tick, so the 0 behind it stays unread. A result below
        // 10 is raised to an interval of 10.
        QTest::newRow("first 1") << V{1, 0} << 1 << 10;
        QTest::newRow("first 9") << V{9} << 1 << 10;
        QTest::newRow("first 10") << V{10} << 1 << 10;
        // One zero more than the 30 steps a tick may take: stepping stops anyway, with the
        // interval at 10.
        QTest::newRow("thirty zeros") << V(31, 0) << 30 << 10;
        // Results count as unsigned; as a signed 16-bit number this one would be -32768.
        QTest::newRow("0x8000") << V{0x8000} << 1 << 32768;
        QTest::newRow("0xFFFF") << V{0xFFFF} << 1 << 65535;
        // The last permitted step still sets the interval: 40, not the fallback of 10.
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
        std::vector<std::string> order;
        // The callback notes the newest logged call, so any other library call between a step and
        // its update would show up in the order.
        const int next =
            runTick(FakeSimLibrary::table().step, 3, [&] { order.push_back(fake.calls.back()); });
        QCOMPARE(next, interval);
        QCOMPARE(fake.count("Step(3)"), steps);
        // Exactly one picture update after each step, the last step's included.
        QCOMPARE(int(order.size()), steps);
        for (const auto &call : order)
            QCOMPARE(QString::fromStdString(call), QStringLiteral("Step(3)"));
    }

    void ledColourRule_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("red");
        // Red is 31 + 13 * value, capped at 255: 17 gives 252, and 18 would give 265.
        for (auto [v, r] :
             {std::pair{0, 31}, {1, 44}, {15, 226}, {16, 239}, {17, 252}, {18, 255}, {255, 255}})
            QTest::addRow("%d", v) << v << r;
    }
    void ledColourRule() {
        QFETCH(int, value);
        QFETCH(int, red);
        QCOMPARE(int(ledRed(std::uint8_t(value))), red);
    }

    void fetchPictureTakesAnyNonZeroResultAsNew() {
        FakeSimLibrary fake;
        Picture delivered{};
        delivered[519] = 9;
        fake.pictureResults = {0, 0xFFFF, 0x8000};
        fake.pictures = {delivered, delivered};
        Picture picture;
        // Stale bytes, so that a fetch which leaves the buffer untouched fails the comparison with
        // zeros.
        picture.fill(0xEE);
        QVERIFY(!fetchPicture(FakeSimLibrary::table(), 1, picture));
        QCOMPARE(picture, Picture{}); // a fresh zeroed buffer every time
        QVERIFY(fetchPicture(FakeSimLibrary::table(), 1, picture));
        QCOMPARE(picture, delivered);
        QVERIFY(fetchPicture(FakeSimLibrary::table(), 1, picture));
    }
};

QTEST_GUILESS_MAIN(StepSchedulerTest)
#include "step_scheduler_test.moc"
