// SPDX-License-Identifier: MIT
// The packed key calls kept for going back: every sequence reads back as it was added, from
// any step, after cuts back to an earlier step and more calls after them, and a playback over
// them hands each call out at its step.
#include "frontend/rewind/input_history.h"

#include <QTest>

#include <limits>
#include <random>

Q_DECLARE_METATYPE(std::vector<TimedInput>)

namespace {

using Calls = std::vector<TimedInput>;

TimedInput keys(std::uint64_t step, std::uint8_t value) {
    return {step, {false, 0, value}};
}

TimedInput pad(std::uint64_t step, int index, std::uint16_t word) {
    return {step, {true, static_cast<std::uint8_t>(index), word}};
}

bool same(const TimedInput &a, const TimedInput &b) {
    return a.step == b.step && a.input.pad == b.input.pad && a.input.padIndex == b.input.padIndex &&
           a.input.value == b.input.value;
}

QByteArray describe(const Calls &calls) {
    QByteArray text;
    for (const TimedInput &call : calls)
        text += QByteArray::number(qulonglong(call.step)) + (call.input.pad ? " pad" : " keys") +
                QByteArray::number(call.input.padIndex) + '=' +
                QByteArray::number(call.input.value) + ' ';
    return text;
}

void compare(const Calls &actual, const Calls &expected) {
    const bool equal = actual.size() == expected.size() &&
                       std::equal(actual.begin(), actual.end(), expected.begin(), same);
    if (!equal)
        QCOMPARE(describe(actual), describe(expected));
}

InputHistory historyOf(const Calls &calls) {
    InputHistory history;
    for (const TimedInput &call : calls)
        history.add(call.step, call.input);
    return history;
}

// What a vector of the calls would say, the way the history kept them before it was packed.
Calls cutModel(Calls calls, std::uint64_t step) {
    while (!calls.empty() && calls.back().step >= step)
        calls.pop_back();
    return calls;
}

// Many calls, spread over more than one mark, some at the same step, the rest with gaps short
// and long, values repeated and new, of every kind.
Calls manyCalls(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    Calls calls;
    std::uint64_t step = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned gapKind = random() % 8;
        step += gapKind < 2 ? 0 : gapKind < 6 ? random() % 40 : random() % 100'000;
        const unsigned kind = random() % 3;
        const bool repeat = random() % 2 == 0 && !calls.empty();
        if (kind == 0)
            calls.push_back(keys(step, repeat ? 0x11 : std::uint8_t(random())));
        else
            calls.push_back(pad(step, int(kind - 1), repeat ? 0x0800 : std::uint16_t(random())));
    }
    return calls;
}

} // namespace

class InputHistoryTest : public QObject {
    Q_OBJECT

  private slots:
    void readsBackWhatWasAdded_data() {
        QTest::addColumn<Calls>("calls");
        constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
        QTest::newRow("none") << Calls{};
        QTest::newRow("the first value is nothing held")
            << Calls{keys(0, 0), pad(0, 0, 0), pad(0, 1, 0)};
        QTest::newRow("buttons byte, every bit")
            << Calls{keys(3, 0x01), keys(3, 0x80), keys(4, 0xff), keys(4, 0xff), keys(9, 0)};
        QTest::newRow("both pads apart")
            << Calls{pad(1, 0, 0x0800), pad(1, 1, 0x0800), pad(2, 1, 0xfff0),
                     pad(2, 0, 0x0800), pad(5, 1, 0xfff0), pad(5, 0, 0xffff)};
        QTest::newRow("kinds interleaved repeat their own last value")
            << Calls{keys(1, 7), pad(1, 0, 7), keys(2, 7), pad(2, 1, 7), pad(3, 0, 7), keys(3, 8)};
        QTest::newRow("gaps about the short gap's end")
            << Calls{keys(30, 1),
                     keys(60, 1),
                     keys(91, 1),
                     keys(123, 2),
                     keys(123 + 31 + 127, 2),
                     keys(123 + 31 + 127 + 31 + 128, 3)};
        QTest::newRow("large gaps")
            << Calls{pad(1ull << 32, 0, 1), pad((1ull << 32) + 1, 0, 1), keys(1ull << 62, 5),
                     keys(kMost - 1, 5), keys(kMost, 6)};
        QTest::newRow("held key repeats") << [] {
            Calls calls{pad(100, 0, 0x0800)};
            for (std::uint64_t step = 133; step < 4000; step += 2)
                calls.push_back(pad(step, 0, 0x0800));
            calls.push_back(pad(4000, 0, 0));
            return calls;
        }();
        QTest::newRow("over several marks") << manyCalls(20'000, 1);
    }
    void readsBackWhatWasAdded() {
        QFETCH(Calls, calls);
        const InputHistory history = historyOf(calls);
        QCOMPARE(history.size(), calls.size());
        QCOMPARE(history.empty(), calls.empty());
        compare(history.inputs(), calls);
        // From the steps of some calls on, and just after them: the calls from the first at
        // that step or later.
        for (std::size_t i = 0; i < calls.size(); i += 1 + calls.size() / 50) {
            for (const std::uint64_t from : {calls[i].step, calls[i].step + 1}) {
                if (from < calls[i].step)
                    continue; // the step after the largest there is
                Calls read;
                for (InputHistory::Reader reader = history.readFrom(from); !reader.done();
                     reader.next())
                    read.push_back(reader.call());
                Calls expected;
                for (const TimedInput &call : calls)
                    if (call.step >= from)
                        expected.push_back(call);
                compare(read, expected);
            }
        }
    }

    // Cut back as a rewind does, then more calls after it: the calls are those of a history
    // that never had the ones cut, whatever the cut left as the last value of each kind.
    void cutsBackAndGoesOn_data() {
        QTest::addColumn<Calls>("calls");
        QTest::addColumn<quint64>("cut");
        QTest::addColumn<Calls>("after");
        const Calls calls{keys(1, 4), pad(2, 0, 9), keys(5, 4),  pad(5, 1, 3),
                          keys(5, 6), pad(8, 0, 9), keys(300, 6)};
        QTest::newRow("at the start") << calls << quint64(0) << Calls{keys(0, 6), keys(1, 0)};
        QTest::newRow("between calls, repeating the cut's value")
            << calls << quint64(4) << Calls{keys(4, 6), pad(6, 0, 9), pad(6, 1, 3)};
        QTest::newRow("every call at a step")
            << calls << quint64(5) << Calls{keys(5, 4), pad(5, 1, 0)};
        QTest::newRow("before the last")
            << calls << quint64(300) << Calls{keys(300, 6), keys(301, 6)};
        QTest::newRow("after the last: nothing cut")
            << calls << quint64(301) << Calls{keys(1000, 6), pad(1000, 0, 9)};
        const Calls many = manyCalls(9000, 2);
        QTest::newRow("at a mark") << many << quint64(many[4096].step)
                                   << Calls{pad(many[4096].step, 1, 1), keys(many[4096].step, 2)};
        QTest::newRow("just after a mark")
            << many << quint64(many[4100].step) << manyCalls(5000, 3);
    }
    void cutsBackAndGoesOn() {
        QFETCH(Calls, calls);
        QFETCH(quint64, cut);
        QFETCH(Calls, after);
        InputHistory history = historyOf(calls);
        history.cutFrom(cut);
        Calls expected = cutModel(calls, cut);
        compare(history.inputs(), expected);
        const std::uint64_t base = expected.empty() ? 0 : expected.back().step;
        for (TimedInput call : after) {
            // Later calls come no earlier than the ones kept.
            call.step = std::max(call.step, base);
            history.add(call.step, call.input);
            expected.push_back(call);
        }
        compare(history.inputs(), expected);
        QCOMPARE(history.size(), expected.size());
    }

    // Adds and cuts at random against a plain vector of the calls.
    void matchesAPlainListThroughCuts() {
        std::mt19937 random(7);
        InputHistory history;
        Calls model;
        std::uint64_t step = 0;
        for (int round = 0; round < 200; ++round) {
            for (int i = int(random() % 300); i > 0; --i) {
                step += random() % 3 == 0 ? 0 : random() % 50;
                const TimedInput call = random() % 2 ? keys(step, std::uint8_t(random() % 4))
                                                     : pad(step, int(random() % 2),
                                                           std::uint16_t(0x100 * (random() % 3)));
                history.add(call.step, call.input);
                model.push_back(call);
            }
            if (!model.empty() && random() % 2) {
                step = model[random() % model.size()].step + random() % 2;
                history.cutFrom(step);
                model = cutModel(model, step);
            }
        }
        compare(history.inputs(), model);
        history.clear();
        QVERIFY(history.empty());
        compare(history.inputs(), {});
        history.add(3, {false, 0, 0});
        compare(history.inputs(), {keys(3, 0)});
    }

    // A replay's playback: the calls before its end, each once the steps reach it, and ticks
    // cut where the next one is due.
    void playsBackUpToItsEnd() {
        const InputHistory history =
            historyOf({keys(0, 1), keys(4, 2), pad(4, 1, 5), keys(1000, 3), keys(2000, 4)});
        HistoryPlayback playback(history, 2000, 1);
        QCOMPARE(playback.stepLimit(1, 100), 3);
        QVERIFY(playback.takeDue(3).empty());
        const std::vector<PlaybackInput> due = playback.takeDue(4);
        QCOMPARE(due.size(), std::size_t(2));
        QCOMPARE(due[1].pad, true);
        QCOMPARE(due[1].padIndex, std::uint8_t(1));
        QCOMPARE(due[1].value, std::uint16_t(5));
        QCOMPARE(playback.stepLimit(4, 100), 100);
        QCOMPARE(playback.stepLimit(990, 100), 10);
        QCOMPARE(playback.takeDue(1000).size(), std::size_t(1));
        // The call at the end came after the tick that ended there.
        QCOMPARE(playback.stepLimit(1000, 2000), 2000);
        QVERIFY(playback.takeDue(2000).empty());
        QVERIFY(playback.finished(2000));
    }
};

QTEST_GUILESS_MAIN(InputHistoryTest)
#include "input_history_test.moc"
