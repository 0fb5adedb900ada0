// SPDX-License-Identifier: MIT
// The replay file: what the writer makes reads back the same, and every kind of damage is
// refused with the line it is on.
#include "frontend/replay/game_digest.h"
#include "frontend/replay/named_output.h"
#include "frontend/replay/picture_check.h"
#include "frontend/replay/replay_format.h"
#include "frontend/replay/replay_inputs.h"
#include "frontend/replay/replay_writer.h"
#include "tests/support/case_rows.h"
#include "tests/support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Has the form the reader asks for, 64 lower-case hex digits, without being the digest of a real
// game.
const std::string kSha(64, 'a');
const std::string kHeader = "glowtile-replay 1\ngame pong.gtbin\nsha256 " + kSha + "\n";

ReplayEvent keys(std::uint64_t step, std::uint8_t value,
                 ReplaySource source = ReplaySource::Keyboard) {
    return {.kind = ReplayEventKind::Keys, .source = source, .value = value, .step = step};
}
ReplayEvent pad(std::uint64_t step, std::uint8_t p, std::uint16_t value,
                ReplaySource source = ReplaySource::FirstPad) {
    return {.kind = ReplayEventKind::Pad, .pad = p, .source = source, .value = value, .step = step};
}
ReplayEvent picture(std::uint64_t step, std::uint64_t checksum) {
    return {.kind = ReplayEventKind::Picture, .step = step, .checksum = checksum};
}

// Events stand in step order, several share a step, and the end at 12 lies after the last event at
// 9. The game name is not plain ASCII and the checksums include both extremes, 0 and all bits set.
// The pad words keep bits 3 to 0 clear, as the reader demands. inputsByStep() and pictureCheck()
// rely on these steps, so changing them changes the numbers expected there.
Replay sample() {
    Replay r;
    r.gameName = "pong – zwei.gtbin";
    r.gameSha256 = kSha;
    r.events = {
        keys(0, 0x81), picture(1, 0x0123456789abcdefu), pad(1, 1, 0xfff0, ReplaySource::SecondPad),
        keys(1, 0x81), picture(2, 0xffffffffffffffffu), pad(9, 0, 0x8000, ReplaySource::Replay),
        picture(9, 0)};
    r.endStep = 12;
    return r;
}

// Puts the parts together in the order the reader needs: header, events, end line. Without the
// last one the result would read as a cut recording.
std::string text(const Replay &r) {
    std::string out = replayHeaderText(r.gameName, r.gameSha256);
    for (const ReplayEvent &e : r.events)
        out += replayEventLine(e);
    return out + replayEndLine(r.endStep);
}

struct Damage {
    const char *name;
    std::string bytes;
    std::size_t line;
    // Only a part of the message, so the rest of the wording may change.
    const char *says;
};

// Where a limit is tested the value lies just past it, such as end 4294967296 against a largest
// step of 4294967295. A header line without its newline is refused, even with a full digest, while
// a cut event line is merely dropped. The row with the NUL byte gives its length, 20, because a
// string built from the bare literal would stop at the NUL.
const Damage kDamage[] = {
    {"empty", "", 1, "empty"},
    {"foreign text", "hello\n", 1, "not a GLOWtile replay"},
    {"a PNG", "\x89PNG\r\n\x1a\n", 1, "not a GLOWtile replay"},
    {"magic run on", "glowtile-replayer 1\n", 1, "not a GLOWtile replay"},
    {"newer version", "glowtile-replay 2\n", 1, "version 2"},
    {"no version", "glowtile-replay\n", 1, "version"},
    {"header cut", "glowtile-replay 1\ngame a.gtbin\n", 3, "sha256"},
    {"game line missing", "glowtile-replay 1\nsha256 " + kSha + "\n", 2, "game"},
    {"game in a folder", "glowtile-replay 1\ngame ../a.gtbin\nsha256 " + kSha + "\nend 0\n", 2,
     "file name"},
    {"game name not UTF-8", "glowtile-replay 1\ngame \xff.gtbin\nsha256 " + kSha + "\nend 0\n", 2,
     "file name"},
    {"short digest", "glowtile-replay 1\ngame a.gtbin\nsha256 abc\nend 0\n", 3, "SHA-256"},
    {"upper-case digest",
     "glowtile-replay 1\ngame a.gtbin\nsha256 " + std::string(64, 'A') + "\nend 0\n", 3, "SHA-256"},
    {"the header's last line cut", "glowtile-replay 1\ngame a.gtbin\nsha256 " + kSha, 3,
     "cut short"},
    {"unknown line", kHeader + "jump 3\nend 3\n", 4, "unknown line"},
    {"steps out of order", kHeader + "keys 5 01 keyboard\nkeys 4 00 keyboard\nend 5\n", 5,
     "out of order"},
    {"end before the last event", kHeader + "keys 5 01 keyboard\nend 4\n", 5, "out of order"},
    {"leading zero", kHeader + "keys 05 01 keyboard\nend 5\n", 4, "leading zeros"},
    {"negative step", kHeader + "keys -1 01 keyboard\nend 5\n", 4, "whole number"},
    {"step too large", kHeader + "keys 9007199254740992 01 keyboard\nend 5\n", 4, "whole number"},
    {"end beyond 16 days of play", kHeader + "end 4294967296\n", 4, "from 0 to 4294967295"},
    {"byte of three digits", kHeader + "keys 0 100 keyboard\nend 0\n", 4, "two hex digits"},
    {"unknown source", kHeader + "keys 0 01 mouse\nend 0\n", 4, "source"},
    {"pad 2", kHeader + "pad 0 2 8000 gamepad1\nend 0\n", 4, "pad must be"},
    {"pad word's low bits", kHeader + "pad 0 0 8001 gamepad1\nend 0\n", 4, "bits 3 to 0"},
    {"two spaces", kHeader + "keys 0  01 keyboard\nend 0\n", 4, "keys STEP"},
    {"picture at step 0", kHeader + "picture 0 0000000000000000\nend 0\n", 4, "at least 1"},
    {"two pictures in one step",
     kHeader + "picture 3 0000000000000000\npicture 3 0000000000000001\nend 3\n", 5,
     "one picture per step"},
    {"short checksum", kHeader + "picture 3 1234\nend 3\n", 4, "16 hex digits"},
    {"a NUL byte", kHeader + std::string("keys 0 01 key\0board\n", 20) + "end 0\n", 4,
     "control character"},
    {"an event after the end", kHeader + "end 3\nkeys 3 00 keyboard\n", 5, "end line"},
    {"end line twice", kHeader + "end 3\nend 3\n", 5, "end line"},
    {"endless line", kHeader + std::string(2000, 'x') + "\nend 0\n", 4, "longer than"},
};

using Played = std::vector<std::pair<int, int>>;

} // namespace

// Needed for the column of played pictures in pictureCheck_data().
Q_DECLARE_METATYPE(Played)

class ReplayFormatTest : public QObject {
    Q_OBJECT
  private slots:
    void writtenTextReadsBack() {
        const Replay r = sample();
        const Expected<Replay, ReplayError> parsed = parseReplay(text(r));
        QVERIFY2(parsed, parsed ? "" : parsed.error().text().c_str());
        QVERIFY(*parsed == r);
    }

    // People may annotate a recording and edit it on Windows.
    void commentsBlankLinesAndCrLfAreTaken() {
        std::string t = text(sample());
        std::string crlf;
        for (char c : t)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        // The first "keys" is the start of the first event line, as neither the header nor the
        // game name contains it. The comment and the blank line therefore land between header and
        // events.
        crlf.insert(crlf.find("keys"), "# pressed 1 and 8\r\n\r\n");
        // A comment may follow the end line, where an event would be refused. This one ends in a
        // bare newline, so both line endings occur in one file.
        const Expected<Replay, ReplayError> parsed = parseReplay(crlf + "# the end\n");
        QVERIFY2(parsed, parsed ? "" : parsed.error().text().c_str());
        QVERIFY(*parsed == sample());
    }

    void damageNamesTheLine_data() { addCaseRows(kDamage); }
    void damageNamesTheLine() {
        const Damage &d = currentCase(kDamage);
        const Expected<Replay, ReplayError> parsed = parseReplay(d.bytes);
        QVERIFY(!parsed);
        QCOMPARE(parsed.error().line, d.line);
        QVERIFY2(parsed.error().message.find(d.says) != std::string::npos,
                 parsed.error().text().c_str());
        // The full text must carry the same number as the line field, since that text is what a
        // person gets to read.
        QVERIFY(parsed.error().text().starts_with("line " + std::to_string(d.line) + ": "));
    }

    // A recording cut short keeps its whole lines: it ends at the last step they name, and a
    // line cut in the middle is left out.
    void cutRecordingsPlayAsFarAsTheyGo_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("events");
        QTest::addColumn<int>("endStep");
        // Both lines are whole and only the end line is absent, so the last step named, 4, becomes
        // the end.
        QTest::newRow("no end line")
            << QByteArray::fromStdString(kHeader + "keys 0 01 keyboard\npicture 4 "
                                                   "0123456789abcdef\n")
            << 2 << 4;
        // The picture line has no newline and is dropped along with its step 7. One event remains,
        // and the end falls back to its step, 2.
        QTest::newRow("last line cut")
            << QByteArray::fromStdString(kHeader + "keys 2 01 keyboard\npicture 7 0123") << 1 << 2;
        // With no event to name a step, the recording ends at 0.
        QTest::newRow("the header alone") << QByteArray::fromStdString(kHeader) << 0 << 0;
    }
    void cutRecordingsPlayAsFarAsTheyGo() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, events);
        QFETCH(int, endStep);
        const Expected<Replay, ReplayError> parsed =
            parseReplay(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        QVERIFY2(parsed, parsed ? "" : parsed.error().text().c_str());
        QVERIFY(parsed->cut);
        QCOMPARE(parsed->events.size(), std::size_t(events));
        QCOMPARE(parsed->endStep, std::uint64_t(endStep));
        // The counterpart: with an end line a recording is not marked as cut, even if it holds no
        // events.
        QVERIFY(!parseReplay(replayHeaderText("a.gtbin", kSha) + replayEndLine(3))->cut);
    }

    void writerMakesAWholeFile() {
        TempFolder folder;
        const std::string path = folder / "run.gtreplay";
        ReplayWriter writer;
        Expected<NewFile, QString> output =
            createNamedOutput(QString::fromStdString(path), kRecordingOutput);
        QVERIFY2(output, qPrintable(output.errorOrEmpty()));
        // The opened output is moved into the writer, so the test must not use it afterwards.
        QVERIFY(writer.open(std::move(*output), "pong – zwei.gtbin", kSha));
        for (const ReplayEvent &e : sample().events)
            writer.add(e);
        // The same end step as in sample(), or the comparison below would fail. The file is read
        // back only after this call, which writes the end line.
        QVERIFY(writer.finish(12));
        QFile file(QString::fromStdString(path));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const Expected<Replay, ReplayError> parsed =
            parseReplay(std::string_view(bytes.data(), bytes.size()));
        QVERIFY2(parsed, parsed ? "" : parsed.error().text().c_str());
        QVERIFY(*parsed == sample());

        // A folder that does not exist is reported when the output is created, before any writer
        // is involved, and the error names the path.
        const Expected<NewFile, QString> nowhere = createNamedOutput(
            QString::fromStdString(folder / "missing/run.gtreplay"), kRecordingOutput);
        QVERIFY(!nowhere);
        QVERIFY(nowhere.error().contains(QDir::toNativeSeparators("missing/run.gtreplay")));
    }

    void gameDigestIsTheFilesSha256() {
        TempFolder folder;
        const QString game = QString::fromStdString(folder.write("abc.gtbin", std::string("abc")));
        // The expected value is the well-known SHA-256 of the three bytes abc, so it does not
        // depend on the code under test.
        QCOMPARE(*gameFileSha256(game),
                 std::string("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        const Expected<std::string, QString> none =
            gameFileSha256(QString::fromStdString(folder / "none.gtbin"));
        QVERIFY(!none);
        QVERIFY(none.error().contains(QStringLiteral("none.gtbin")));
    }

    // Inputs go out at their step and ticks stop where the next one is due.
    void inputsByStep() {
        ReplayInputs inputs(sample());
        // takeDue() comes before stepLimit() at each step, because the limit is measured to the
        // next input still waiting.
        QCOMPARE(inputs.takeDue(0).size(), std::size_t(1)); // before the first step
        QCOMPARE(inputs.stepLimit(0, 30), 1);
        QCOMPARE(inputs.takeDue(1).size(), std::size_t(2));
        // From step 1 to the pad input at 9 are 8 steps. The picture recorded at 2 does not
        // shorten the tick, as only inputs have to be handed out on time.
        QCOMPARE(inputs.stepLimit(1, 30), 8);
        // The caller's own limit wins when it is the smaller one.
        QCOMPARE(inputs.stepLimit(1, 5), 5);
        QVERIFY(inputs.takeDue(8).empty());
        const auto last = inputs.takeDue(9);
        QCOMPARE(last.size(), std::size_t(1));
        QCOMPARE(last[0].value, std::uint16_t(0x8000));
        // No input is left, so the recording's end is the next stop: 12 - 9 = 3.
        QCOMPARE(inputs.stepLimit(9, 30), 3); // to the end
        QVERIFY(!inputs.finished(11));
        QVERIFY(inputs.finished(12));
        // Past the end nothing holds the tick back and the caller's limit is returned as it is.
        QCOMPARE(inputs.stepLimit(12, 30), 30); // live
    }

    void pictureCheck_data() {
        QTest::addColumn<Played>("played"); // step, checksum
        QTest::addColumn<int>("completed");
        QTest::addColumn<int>("step");     // -1: no difference
        QTest::addColumn<int>("recorded"); // -1: none
        QTest::addColumn<int>("seen");     // -1: none
        using P = Played;
        QTest::newRow("all match") << P{{1, 11}, {2, 12}, {9, 19}} << 12 << -1 << -1 << -1;
        // Step 13 lies after the end at 12, so its picture is neither a difference nor counted as
        // matched.
        QTest::newRow("live pictures after the end")
            << P{{1, 11}, {2, 12}, {9, 19}, {13, 5}} << 20 << -1 << -1 << -1;
        QTest::newRow("another picture") << P{{1, 11}, {2, 99}} << 12 << 2 << 12 << 99;
        // Step 5 has no recorded picture, so the difference has a played checksum and no recorded
        // one.
        QTest::newRow("a picture where none was")
            << P{{1, 11}, {2, 12}, {5, 15}} << 12 << 5 << -1 << 15;
        // The picture at 9 shows that the one at 2 never came. The difference is reported for step
        // 2, the earlier one, with nothing played.
        QTest::newRow("none where one was, seen at the next")
            << P{{1, 11}, {9, 19}} << 12 << 2 << 12 << -1;
        // No later picture gives the gap at 9 away, only the count of completed steps does.
        QTest::newRow("none where one was, seen at the end")
            << P{{1, 11}, {2, 12}} << 12 << 9 << 19 << -1;
    }
    void pictureCheck() {
        QFETCH(Played, played);
        QFETCH(int, completed);
        QFETCH(int, step);
        QFETCH(int, recorded);
        QFETCH(int, seen);
        Replay r = sample();
        // Replaces the events but keeps the end at 12, which the live row needs. The small
        // checksums fit the int columns of the table.
        r.events = {picture(1, 11), picture(2, 12), picture(9, 19)};
        PictureCheck check(r);
        for (const auto &[s, sum] : played)
            check.picture(std::uint64_t(s), std::uint64_t(sum));
        // Has to follow the pictures: it tells the check that no more will come for these steps,
        // so those still waiting are missing.
        check.stepsCompleted(std::uint64_t(completed));
        if (step < 0) {
            QVERIFY(!check.difference());
            QCOMPARE(check.matched(), std::uint64_t(3));
            return;
        }
        QVERIFY(check.difference());
        QCOMPARE(check.difference()->step, std::uint64_t(step));
        // Turns the table's -1 into an empty optional, so that no picture stays distinct from a
        // picture with checksum 0.
        const auto opt = [](int v) {
            return v < 0 ? std::nullopt : std::optional<std::uint64_t>(std::uint64_t(v));
        };
        QCOMPARE(check.difference()->recorded, opt(recorded));
        QCOMPARE(check.difference()->played, opt(seen));
    }
};

QTEST_GUILESS_MAIN(ReplayFormatTest)
#include "replay_format_test.moc"
