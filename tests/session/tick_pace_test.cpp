// SPDX-License-Identifier: MIT
// The step timer's pace, on a made-up clock: ticks are due their interval after the previous
// tick began, the repeating countdown is left alone while the interval stays, a tick that ends
// later on a worker still counts from its beginning, and nothing comes more than 1 ms sooner.
#include "frontend/session/tick_pace.h"

#include <QTest>

#include <optional>
#include <string>
#include <vector>

namespace {

using Arm = TickPace::Arm;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// One thing that happens to the pace at a time in µs: the session's start (interval) or stop,
// the countdown's expiry, or the end of the tick handler; and what the pace is to answer.
struct Step {
    // Each kind reads its own fields: Start takes interval and arm, Stop takes arm, Fire takes
    // tick and arm, and Handled takes none, so values given in a field its kind does not read go
    // unchecked.
    enum What { Start, Stop, Fire, Handled } what;
    long at = 0;
    int interval = 0;
    bool tick = false;           // Fire: a tick runs
    // Empty means the countdown is left running as it is. That differs from Arm{}, an answer that
    // the scripts expect where the countdown is to be disarmed.
    std::optional<Arm> arm = {}; // the countdown to set, if any
};

// The delay counts from the step's own time, not from zero, and is in µs while the period is in
// ms. A tick began at 10'000 and a start at 11'000 asks for 25 ms: 10'000 + 25'000 - 11'000 gives
// after(24'000, 25).
Arm after(long us, int period) {
    return Arm{microseconds(us), period};
}

struct Case {
    const char *name;
    std::vector<Step> steps;
};

// Times in a script must not run backwards, and each expected delay follows from the steps before
// it. With a tick at 10'000 and an interval of 10 ms, an expiry at 17'000 is 3'000 µs early, so it
// is put off; after a tick at 10'800, one at 20'000 is only 800 µs early and runs.
const std::vector<Case> kCases = {
    {"a tick in the handler keeps the running countdown",
     {{Step::Start, 0, 10, false, after(10'000, 10)},
      {Step::Fire, 10'000, 0, true},
      {Step::Start, 10'600, 10, false, std::nullopt},
      {Step::Handled, 10'700},
      {Step::Fire, 20'000, 0, true}}},
    {"a tick ended on a worker counts from its beginning",
     {{Step::Start, 0, 10, false, after(10'000, 10)},
      {Step::Fire, 10'000, 0, true},
      {Step::Stop, 10'100, 0, false, std::nullopt},
      {Step::Handled, 10'200},
      {Step::Start, 13'000, 10, false, std::nullopt},
      {Step::Fire, 20'000, 0, true}}},
    {"a worker's tick longer than its interval: that expiry is dropped, the next comes at once",
     {{Step::Start, 0, 10, false, after(10'000, 10)},
      {Step::Fire, 10'000, 0, true},
      {Step::Stop, 10'100, 0, false, std::nullopt},
      {Step::Handled, 10'200},
      {Step::Fire, 20'000, 0, false, Arm{}},
      {Step::Start, 24'000, 10, false, after(0, 10)}}},
    {"no wait: every start arms the countdown at once",
     {{Step::Start, 0, 0, false, after(0, 1)},
      {Step::Fire, 5, 0, true},
      {Step::Start, 300, 0, false, after(0, 1)},
      {Step::Handled, 310},
      {Step::Fire, 400, 0, true},
      {Step::Start, 500, 10, false, after(9'900, 10)}}},
    {"a new interval counts from the tick's beginning",
     {{Step::Start, 0, 10, false, after(10'000, 10)},
      {Step::Fire, 10'000, 0, true},
      {Step::Start, 11'000, 25, false, after(24'000, 25)}}},
    {"a start that follows no tick (a load) counts from now",
     {{Step::Start, 0, 10, false, after(10'000, 10)},
      {Step::Fire, 10'000, 0, true},
      {Step::Start, 10'500, 10, false, std::nullopt},
      {Step::Handled, 10'600},
      {Step::Start, 12'000, 20, false, after(20'000, 20)}}},
    {"an expiry sooner than the interval waits for the rest of it",
     {{Step::Start, 0, 10, false, after(10'000, 10)},
      {Step::Fire, 10'000, 0, true},
      {Step::Start, 10'100, 10, false, std::nullopt},
      {Step::Handled, 10'200},
      {Step::Fire, 17'000, 0, false, after(3'000, 10)},
      {Step::Fire, 20'000, 0, true}}},
    {"an expiry within a ms of its time runs: the repeating countdown keeps its schedule",
     {{Step::Start, 0, 10, false, after(10'000, 10)},
      {Step::Fire, 10'800, 0, true},
      {Step::Start, 10'900, 10, false, std::nullopt},
      {Step::Handled, 11'000},
      {Step::Fire, 20'000, 0, true}}},
    {"a stop outside a tick disarms, and a stop in a handler not followed by a start too",
     {{Step::Start, 0, 10, false, after(10'000, 10)},
      {Step::Fire, 10'000, 0, true},
      {Step::Stop, 10'100, 0, false, std::nullopt},
      {Step::Handled, 10'200},
      {Step::Fire, 20'000, 0, false, Arm{}},
      {Step::Start, 30'000, 10, false, after(0, 10)},
      {Step::Stop, 30'100, 0, false, Arm{}},
      {Step::Fire, 30'200, 0, false, Arm{}}}},
};

} // namespace

class TickPaceTest : public QObject {
    Q_OBJECT
  private slots:
    // Rows carry an index into the table, so the script type need not be known to Qt's meta-type
    // system; the case's name labels the row in the test output.
    void followsTheScript_data() {
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < kCases.size(); ++i)
            QTest::newRow(kCases[i].name) << int(i);
    }
    void followsTheScript() {
        QFETCH(int, index);
        // A fresh pace for each row keeps the scripts independent, while within a script its state
        // carries over from step to step.
        TickPace pace;
        const TickPace::Time zero{};
        int n = 0;
        for (const Step &step : kCases[std::size_t(index)].steps) {
            ++n;
            const TickPace::Time now = zero + microseconds(step.at);
            // Reset for each step, so an expiry that sets nothing compares equal to an empty
            // expectation instead of showing the previous step's answer.
            std::optional<Arm> arm;
            const std::string where = "step " + std::to_string(n);
            switch (step.what) {
            case Step::Start:
                arm = pace.start(step.interval, now);
                QVERIFY2(pace.active() && pace.interval() == step.interval, where.c_str());
                break;
            case Step::Stop:
                arm = pace.stop();
                // Holds also for a stop inside a handler, where the countdown itself is expected
                // to keep running.
                QVERIFY2(!pace.active(), where.c_str());
                break;
            case Step::Fire:
                // The call both returns whether a tick runs and fills in arm, which the comparison
                // after the switch then checks.
                QVERIFY2(pace.fired(now, arm) == step.tick, where.c_str());
                break;
            case Step::Handled:
                pace.handled();
                break;
            }
            // A failed check returns from the test function, so the row ends at its first wrong
            // step.
            if (step.what != Step::Handled)
                QVERIFY2(arm == step.arm, where.c_str());
        }
    }
};

QTEST_GUILESS_MAIN(TickPaceTest)
#include "tick_pace_test.moc"
