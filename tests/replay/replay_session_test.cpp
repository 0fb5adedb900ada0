// SPDX-License-Identifier: MIT
// Recording a run session and playing it back headless with the stand-in library, compared
// call by call; the check against a changed game; the headless outputs; and the session's
// playback rules. Given a folder with a 32-bit build, the same through the library host.
#include "frontend/record/panel_raster.h"
#include "frontend/replay/headless_replay.h"
#include "frontend/replay/input_recorder.h"
#include "frontend/replay/manual_step_timer.h"
#include "frontend/replay/named_output.h"
#include "frontend/replay/replay_playback.h"
#include "frontend/session/run_session.h"
#include "frontend/simlink/library_binding.h"
#include "tests/support/call_log_library.h"
#include "tests/support/fake_sim_library.h"
#include "tests/support/fake_step_timer.h"
#include "tests/support/full_disk.h"
#include "tests/support/gif_decode.h"
#include "tests/support/loopback_host_library.h"
#include "tests/support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <functional>
#include <map>

namespace {

// Plays scripted key presses into a run session whose library calls are logged while a recorder
// writes them to a file, then runs that file through the headless player and compares calls,
// status, messages, pictures and GIF. Those tests use a real library, bound once on first use from
// the folder and flag below, so main() has to set both before a test runs. The playback and reload
// rules are tested on a fake library instead, where exact calls and handles are known.
std::string libraryFolder = STANDIN_DIR;
bool hosted = false;

SimLibrary &library() {
    static const LibraryBinding binding = bindSimLibrary(libraryFolder);
    if (!binding || binding->hosted != hosted)
        qFatal("the library does not run %s: %s", hosted ? "hosted" : "in-process",
               binding.errorOrEmpty().c_str());
    return *binding->library;
}

NewFile newFile(const std::string &path) {
    Expected<NewFile, QString> file =
        createNamedOutput(QString::fromStdString(path), kRecordingOutput);
    if (!file)
        qFatal("%s", qPrintable(file.error()));
    return std::move(*file);
}

// An unreadable file gives an empty string, which parseReplay() refuses, so a missing recording
// still fails the test that reads it.
std::string readAll(const std::string &path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// What a player does after the given tick.
struct Press {
    // Compared with the loop counter in record(): the action runs just before that round's
    // timer.fire(), so 0 means after the game's start and before the first fire.
    int tick;
    std::function<void(RunSession &)> act;
};

void key(RunSession &s, std::uint16_t vk, bool down) {
    s.keyboardKey(vk, down);
}

// Two players of pong: the keyboard moves the left paddle (W, S) and presses Start (V), a game
// pad the right one; a held key repeats, and both hold Up of the first pad for a while.
const std::vector<Press> kPongPlay = {
    {0, [](RunSession &s) { key(s, 'W', true); }},
    {3, [](RunSession &s) { key(s, 'W', true); }}, // auto-repeat
    {9, [](RunSession &s) { key(s, 'W', false); }},
    {9, [](RunSession &s) { s.setPadButton(InputSource::FirstGamePad, 1, 5, true); }},
    {30, [](RunSession &s) { s.setPadButton(InputSource::FirstGamePad, 0, 4, true); }},
    {31, [](RunSession &s) { key(s, 'W', true); }},
    {40, [](RunSession &s) { s.setPadButton(InputSource::FirstGamePad, 0, 4, false); }},
    {41, [](RunSession &s) { key(s, 'W', false); }},
    {60, [](RunSession &s) { s.setPadButton(InputSource::FirstGamePad, 1, 5, false); }},
    {61, [](RunSession &s) { key(s, '1', true); }},
    {80, [](RunSession &s) { key(s, 'S', true); }},
    {99, [](RunSession &s) { s.releaseSource(InputSource::Keyboard); }},
};

// Plays the presses on the game for that many ticks and records it; returns the calls.
std::vector<std::string> record(const std::string &game, const std::string &file,
                                const std::vector<Press> &presses, int ticks) {
    CallLogLibrary log(library());
    FakeStepTimer timer;
    RunSession session(log, timer);
    InputRecorder recorder;
    session.addListener(recorder);
    recorder.arm(newFile(file));
    session.initGame(game);
    std::size_t next = 0;
    for (int t = 0; t < ticks; ++t) {
        while (next < presses.size() && presses[next].tick == t)
            presses[next++].act(session);
        timer.fire();
    }
    session.end();
    session.removeListener(recorder);
    return log.calls;
}

// Pong copied into the folder and played with kPongPlay for 120 ticks, recorded beside it in
// pong.gtreplay; returns the calls the library saw.
std::vector<std::string> recordPong(const TempFolder &folder) {
    if (!QFile::copy(GAMES_DIR "/pong.gtbin", QString::fromStdString(folder / "pong.gtbin")))
        qFatal("pong.gtbin could not be copied");
    return record(folder / "pong.gtbin", folder / "pong.gtreplay", kPongPlay, 120);
}

struct Played {
    int status = 0;
    std::string out;
    std::string err;
    std::vector<std::string> calls;
    // Through the loopback host: its tick and stretch exchanges.
    int exchanges = 0;
};

enum class Road { Direct, Loopback };

// Through the loopback host the calls are those the library behind it received.
Played playHeadless(const ReplayOptions &options, const std::string &game = {},
                    int stretchTicks = kMaxTicksPerStretch, Road road = Road::Direct,
                    Disk *disk = nullptr) {
    CallLogLibrary log(library());
    LoopbackHostLibrary host(log);
    HeadlessReplay replay(road == Road::Loopback ? static_cast<SimLibrary &>(host) : log, options);
    replay.setStretchTicks(stretchTicks);
    if (disk)
        replay.setDisk(*disk);
    std::FILE *out = std::tmpfile();
    std::FILE *err = std::tmpfile();
    Played played;
    played.status = replay.run(game, out, err);
    for (auto [file, text] : {std::pair{out, &played.out}, std::pair{err, &played.err}}) {
        std::rewind(file);
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file))
            text->append(buffer, n);
        std::fclose(file);
    }
    played.calls = log.calls;
    played.exchanges = host.exchanges;
    return played;
}

// The smallest set of options for a headless run; the tests add to it.
ReplayOptions headless(const std::string &file) {
    ReplayOptions options;
    options.replay = file;
    options.headless = true;
    return options;
}

// The keys game with its lit level changed from 15 to 14: it looks the same until an input is
// held.
std::string changedKeysGame(const TempFolder &folder) {
    std::string source = readAll(SOURCE_DIR "/standins/sim-standin/games/keys.gtasm");
    const std::string lit = ".const LIT = 15";
    source.replace(source.find(lit), lit.size(), ".const LIT = 14");
    const std::string asmPath = folder.write("keys.gtasm", source);
    const std::string game = folder / "keys.gtbin";
    QProcess gtasm;
    gtasm.start(QStringLiteral(GTASM),
                {QString::fromStdString(asmPath), QString::fromStdString(game)});
    if (!gtasm.waitForFinished() || gtasm.exitCode() != 0)
        qFatal("gtasm failed: %s", gtasm.readAllStandardError().constData());
    return game;
}

// A listener that keeps the panel after every step.
struct PanelByStep : SessionEvents {
    // Holds only steps at which a picture was fetched, so most lookups have to go through at().
    std::map<std::uint64_t, Picture> pictures;
    void pictureFetched(std::uint64_t step, const Picture &picture) override {
        pictures[step] = picture;
    }
    // Finds the last picture fetched at or before the step, which is what the panel still shows.
    // With pictures at 2 and 5, step 4 gives that of 2 and step 5 its own; step 1 comes before the
    // first and gives an empty picture.
    Picture at(std::uint64_t step) const {
        const auto it = pictures.upper_bound(step);
        return it == pictures.begin() ? Picture{} : std::prev(it)->second;
    }
};

class LoggingObserver : public SessionEvents {
  public:
    int playbackEnds = 0;
    void playbackEnded() override { ++playbackEnds; }
};

} // namespace

class ReplaySessionTest : public QObject {
    Q_OBJECT
  private slots:
    void recordedPongPlaysBackWithTheSameCalls() {
        TempFolder folder;
        const std::vector<std::string> recorded = recordPong(folder);
        const std::string file = folder / "pong.gtreplay";

        const Expected<Replay, ReplayError> parsed = parseReplay(readAll(file));
        QVERIFY2(parsed, parsed ? "" : parsed.error().text().c_str());
        QCOMPARE(parsed->gameName, std::string("pong.gtbin"));
        QVERIFY(parsed->events.size() > 20);

        ReplayOptions options = headless(file);
        options.check = true;
        const Played played = playHeadless(options);
        QCOMPARE(played.status, HeadlessReplay::kAllMatched);
        QCOMPARE(played.calls, recorded);
        QVERIFY2(played.out.find("recorded pictures matched") != std::string::npos,
                 played.out.c_str());
        QVERIFY2(played.out.find("played " + std::to_string(parsed->endStep) + " steps") !=
                     std::string::npos,
                 played.out.c_str());
    }

    // An unchecked playback asks for many ticks at once; the library sees the calls of the
    // ticks one by one all the same, also where the run ends between two inputs or past the
    // recording's end.
    void stretchesMakeTheCallsOfTicksOneByOne() {
        TempFolder folder;
        const std::vector<std::string> recorded = recordPong(folder);
        const std::string file = folder / "pong.gtreplay";
        const std::optional<std::uint64_t> ends[] = {std::nullopt, 77, 400};
        for (const std::optional<std::uint64_t> &until : ends) {
            ReplayOptions options = headless(file);
            options.untilStep = until;
            const Played stretched = playHeadless(options);
            const Played oneByOne = playHeadless(options, {}, 1);
            QCOMPARE(stretched.status, HeadlessReplay::kAllMatched);
            QCOMPARE(oneByOne.status, HeadlessReplay::kAllMatched);
            QCOMPARE(stretched.calls, oneByOne.calls);
            if (!until)
                QCOMPARE(stretched.calls, recorded);
            const std::string steps = oneByOne.out.substr(0, oneByOne.out.find(','));
            QVERIFY2(stretched.out.rfind(steps, 0) == 0, stretched.out.c_str());
        }
    }

    // A recording with an input every other tick, key bytes and pad words, some at one step:
    // each stretch carries the inputs due within it, so that the library (behind the host
    // too) gets the calls of the recording, ticks and inputs one by one, in far fewer
    // exchanges than inputs, checked or not.
    void inputsTravelInsideStretches() {
        TempFolder folder;
        QVERIFY(
            QFile::copy(GAMES_DIR "/pong.gtbin", QString::fromStdString(folder / "pong.gtbin")));
        const std::string file = folder / "pong.gtreplay";
        std::vector<Press> presses;
        for (int t = 0; t < 1200; t += 2) {
            presses.push_back({t, [t](RunSession &s) {
                                   s.setPadButton(InputSource::FirstGamePad, (t / 2) % 2,
                                                  (t / 4) % 12, (t / 2) % 3 != 0);
                               }});
            if (t % 6 == 0)
                presses.push_back(
                    {t, [t](RunSession &s) { key(s, t % 12 ? 'S' : 'W', t % 36 < 18); }});
        }
        // Nothing held at the end: a playback's end lets go of what it holds.
        presses.push_back({1200, [](RunSession &s) {
                               s.releaseSource(InputSource::Keyboard);
                               s.releaseSource(InputSource::FirstGamePad);
                           }});
        const std::vector<std::string> recorded =
            record(folder / "pong.gtbin", file, presses, 1202);
        const auto inputs = std::count_if(recorded.begin(), recorded.end(), [](const auto &call) {
            return call.starts_with("Pad(") || call.starts_with("Keys(");
        });
        QVERIFY2(inputs > 700, std::to_string(inputs).c_str());
        for (const bool checked : {false, true}) {
            ReplayOptions options = headless(file);
            options.check = checked;
            const Played played = playHeadless(options);
            QVERIFY2(played.status == HeadlessReplay::kAllMatched, played.out.c_str());
            QCOMPARE(played.calls, recorded);
            if (hosted)
                continue;
            const Played behind = playHeadless(options, {}, kMaxTicksPerStretch, Road::Loopback);
            QVERIFY2(behind.status == HeadlessReplay::kAllMatched, behind.out.c_str());
            QCOMPARE(behind.calls, recorded);
            QVERIFY2(behind.exchanges < 20, std::to_string(behind.exchanges).c_str());
            QCOMPARE(behind.out.substr(0, behind.out.find(',')),
                     played.out.substr(0, played.out.find(',')));
        }
    }

    void checkFindsTheFirstChangedPicture() {
        TempFolder folder;
        QVERIFY(
            QFile::copy(GAMES_DIR "/keys.gtbin", QString::fromStdString(folder / "keys.gtbin")));
        const std::string file = folder / "keys.gtreplay";
        std::uint64_t pressedAt = 0;
        const std::vector<Press> presses = {{25,
                                             [&](RunSession &s) {
                                                 pressedAt = s.steps();
                                                 key(s, '1', true);
                                             }},
                                            {40, [](RunSession &s) { key(s, '1', false); }}};
        record(folder / "keys.gtbin", file, presses, 60);
        QVERIFY(pressedAt > 0);

        TempFolder other;
        const std::string changed = changedKeysGame(other);
        ReplayOptions options = headless(file);
        options.check = true;
        const Played refused = playHeadless(options, changed);
        QCOMPARE(refused.status, HeadlessReplay::kBadUsage);
        QVERIFY2(refused.err.find("SHA-256") != std::string::npos &&
                     refused.err.find("--force") != std::string::npos,
                 refused.err.c_str());
        QVERIFY(refused.calls.empty());

        options.force = true;
        options.checkPictures = other / "difference";
        const Played played = playHeadless(options, changed);
        // The difference lies inside a stretch (the press is carried there): the library sees
        // no call past that tick, behind the host too, and the report is a tick by tick
        // check's.
        Played alike[] = {playHeadless(options, changed, 1), {}};
        if (!hosted)
            alike[1] = playHeadless(options, changed, kMaxTicksPerStretch, Road::Loopback);
        for (const Played &other : alike) {
            if (other.calls.empty())
                continue;
            QCOMPARE(other.status, played.status);
            QCOMPARE(other.calls, played.calls);
            // The report and the steps and pictures played; the time differs.
            QCOMPARE(other.out.substr(0, other.out.find(" in ")),
                     played.out.substr(0, played.out.find(" in ")));
        }
        QCOMPARE(played.status, HeadlessReplay::kDiffered);
        const std::string step = std::to_string(pressedAt + 1);
        QVERIFY2(played.out.find("difference at step " + step + ": recorded picture ") !=
                     std::string::npos,
                 played.out.c_str());
        // It stops there: the tick of that step is the last.
        QCOMPARE(std::count(played.calls.begin(), played.calls.end(), "Step"),
                 std::ptrdiff_t(pressedAt + 1));
        const QImage agreed(QString::fromStdString(other / "difference-agreed.png"));
        const QImage differs(QString::fromStdString(other / "difference-played.png"));
        QVERIFY(!agreed.isNull() && !differs.isNull());
        QVERIFY(agreed != differs);

        // The unchanged game beside the recording passes.
        options.force = false;
        options.checkPictures.reset();
        QCOMPARE(playHeadless(options).status, HeadlessReplay::kAllMatched);
    }

    // A recording renewed for a changed game keeps every input at its step, takes the new
    // game's SHA-256 and pictures, and then checks clean against that game.
    void renewingKeepsTheInputs() {
        TempFolder folder;
        QVERIFY(
            QFile::copy(GAMES_DIR "/keys.gtbin", QString::fromStdString(folder / "keys.gtbin")));
        const std::string old = folder / "keys.gtreplay";
        record(folder / "keys.gtbin", old,
               {{5, [](RunSession &s) { key(s, '1', true); }},
                {9, [](RunSession &s) { key(s, '1', false); }}},
               20);
        TempFolder other;
        const std::string changed = changedKeysGame(other);
        ReplayOptions options = headless(old);
        options.force = true;
        options.recordInputs = other / "renewed.gtreplay";
        QCOMPARE(playHeadless(options, changed).status, HeadlessReplay::kAllMatched);

        const auto parse = [](const std::string &path) {
            const std::string bytes = readAll(path);
            Expected<Replay, ReplayError> replay = parseReplay(bytes);
            if (!replay)
                qFatal("%s: %s", path.c_str(), replay.error().text().c_str());
            return std::move(*replay);
        };
        const Replay before = parse(old);
        const Replay after = parse(*options.recordInputs);
        QCOMPARE(after.endStep, before.endStep);
        QVERIFY(after.gameSha256 != before.gameSha256);
        const auto inputs = [](const Replay &r) {
            std::vector<std::pair<std::uint64_t, std::uint16_t>> got;
            for (const ReplayEvent &e : r.events)
                if (e.kind != ReplayEventKind::Picture)
                    got.emplace_back(e.step, e.value);
            return got;
        };
        QCOMPARE(inputs(after), inputs(before));
        QVERIFY(after.events != before.events); // the lit level changed the pictures

        ReplayOptions check = headless(*options.recordInputs);
        check.check = true;
        const Played played = playHeadless(check);
        QVERIFY2(played.status == HeadlessReplay::kAllMatched, played.out.c_str());
    }

    // A renewal that cannot be written whole (the disk fills, its folder goes, the game has a
    // name a recording cannot hold) ends the run with status 2 and why, and leaves the
    // recording it would have replaced as it was, with nothing beside it.
    void aFailedRenewalKeepsTheOldRecording_data() {
        QTest::addColumn<int>("trouble"); // 1 the disk fills, 2 the folder goes, 3 the name
        QTest::addColumn<QString>("says");
        QTest::newRow("a full disk") << 1 << "no space left";
#ifndef _WIN32 // Windows deletes no folder with a file open in it, nor takes ':' in a name
        QTest::newRow("the folder deleted") << 2 << "deleted";
        QTest::newRow("a game a recording cannot name") << 3 << "cannot stand in a recording";
#endif
    }
    void aFailedRenewalKeepsTheOldRecording() {
        QFETCH(int, trouble);
        QFETCH(QString, says);
        TempFolder folder;
        recordPong(folder);
        const std::string game = folder / (trouble == 3 ? "x:y.gtbin" : "pong.gtbin");
        if (trouble == 3)
            std::filesystem::copy_file(folder / "pong.gtbin", game);
        std::filesystem::create_directory(folder / "take");
        const std::string old =
            folder.write("take/old.gtreplay", readAll(folder / "pong.gtreplay"));
        ReplayOptions options = headless(folder / "pong.gtreplay");
        options.force = true;
        options.recordInputs = old;
        FullDisk disk(trouble == 1 ? 2048 : std::uint64_t(1) << 30);
        if (trouble == 2)
            disk.beforeFirstWrite = [&](NewFile &) {
                std::filesystem::remove_all(folder / "take");
            };
        const Played played = playHeadless(options, game, kMaxTicksPerStretch, Road::Direct, &disk);
        QCOMPARE(played.status, HeadlessReplay::kBadUsage);
        QVERIFY2(QString::fromStdString(played.err).contains(says), played.err.c_str());
        if (trouble != 2) {
            QCOMPARE(readAll(old), readAll(folder / "pong.gtreplay"));
            QVERIFY2(played.err.find("old.gtreplay was left as it was") != std::string::npos,
                     played.err.c_str());
        }
        QVERIFY(!std::filesystem::exists(old + ".part"));
    }

    // Inputs given on the command line and in a file reach the library just before their
    // steps, as gtrun's --set sends them; a line of the file that is no input is told.
    void scriptedInputsReachTheLibraryAtTheirSteps() {
        TempFolder folder;
        QVERIFY(
            QFile::copy(GAMES_DIR "/keys.gtbin", QString::fromStdString(folder / "keys.gtbin")));
        ReplayOptions options;
        options.headless = true;
        options.untilStep = 40;
        options.inputs = {{30, -1, 0x00}, {10, -1, 0x01}, {20, 0, 0x0800}};
        options.inputsFile =
            folder.write("inputs.txt", std::string("# the second pad\n\n 25:pad1=0x0400\n"));
        const Played played = playHeadless(options, folder / "keys.gtbin");
        QVERIFY2(played.status == HeadlessReplay::kAllMatched, played.err.c_str());
        const auto stepsBefore = [&](const std::string &call) {
            const auto at = std::find(played.calls.begin(), played.calls.end(), call);
            return at == played.calls.end() ? -1 : std::count(played.calls.begin(), at, "Step");
        };
        QCOMPARE(stepsBefore("Keys(1)"), 9);
        QCOMPARE(stepsBefore("Pad(0,2048)"), 19);
        QCOMPARE(stepsBefore("Pad(1,1024)"), 24);
        QCOMPARE(stepsBefore("Keys(0)"), 29);
        QCOMPARE(std::count(played.calls.begin(), played.calls.end(), "Step"), 40);

        folder.write("inputs.txt", std::string("10:keys=01\n12:pad2=1\n"));
        const Played refused = playHeadless(options, folder / "keys.gtbin");
        QCOMPARE(refused.status, HeadlessReplay::kBadUsage);
        QVERIFY2(refused.err.find("inputs.txt line 2: the input '12:pad2=1' sets 'pad2'") !=
                     std::string::npos,
                 refused.err.c_str());
        QVERIFY(refused.calls.empty());
    }

    void headlessPicturesAndGif() {
        TempFolder folder;
        recordPong(folder);
        const std::string file = folder / "pong.gtreplay";

        ReplayOptions options = headless(file);
        options.untilStep = 150; // past the recording's end: the game goes on by itself
        options.picturesAt = {
            {50, folder / "at50.png"}, {0, folder / "at0.png"}, {150, folder / "at150.png"}};
        options.gif = folder / "run.gif";
        const Played played = playHeadless(options);
        QCOMPARE(played.status, HeadlessReplay::kAllMatched);
        QVERIFY2(played.out.starts_with("played 150 steps"), played.out.c_str());

        // The same run once more, to know the panel after each step.
        CallLogLibrary log(library());
        ManualStepTimer timer;
        RunSession session(log, timer);
        PanelByStep panel;
        session.addListener(panel);
        const Replay replay = *parseReplay(readAll(file));
        ReplayPlayback script(replay);
        script.runTo(150);
        session.playBack(&script);
        session.initGame(folder / "pong.gtbin");
        while (session.steps() < 150)
            session.tick();
        QCOMPARE(session.steps(), std::uint64_t(150));
        session.end();
        for (std::uint64_t step : {0, 50, 150}) {
            const QImage saved(
                QString::fromStdString(folder / ("at" + std::to_string(step) + ".png")));
            QCOMPARE(
                saved.convertToFormat(QImage::Format_RGB32),
                renderPanel(ledColours(panel.at(step)), 1).convertToFormat(QImage::Format_RGB32));
        }
        const DecodedGif gif = decode(QString::fromStdString(folder / "run.gif"));
        QVERIFY2(gif.error.isEmpty(), qPrintable(gif.error));
        QVERIFY(gif.frames.size() > 5);
    }

    void badUsageNamesTheProblem_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("says");
        QTest::newRow("damaged") << QByteArray("glowtile-replay 1\ngame a.gtbin\nsha256 x\n")
                                 << QStringLiteral("line 3:");
        QTest::newRow("game missing") << QByteArray("glowtile-replay 1\ngame none.gtbin\nsha256 " +
                                                    QByteArray(64, 'a') + "\nend 0\n")
                                      << QStringLiteral("cannot find the game none.gtbin");
    }
    void badUsageNamesTheProblem() {
        QFETCH(QByteArray, content);
        QFETCH(QString, says);
        TempFolder folder;
        const std::string file = folder.write("x.gtreplay", content.toStdString());
        const Played played = playHeadless(headless(file));
        QCOMPARE(played.status, HeadlessReplay::kBadUsage);
        QVERIFY2(QString::fromStdString(played.err).contains(says), played.err.c_str());
        QVERIFY(played.calls.empty());
    }

    // While a recording plays, people's keys and pads reach nothing; afterwards they do, and
    // a new load ends a playback at once.
    void aPlaybackHoldsBackLiveInputs() {
        FakeSimLibrary fake;
        FakeStepTimer timer;
        RunSession session(fake, timer);
        LoggingObserver observer;
        session.addListener(observer);
        Replay replay;
        replay.events = {{.kind = ReplayEventKind::Keys,
                          .source = ReplaySource::Keyboard,
                          .value = 0x01,
                          .step = 0},
                         {.kind = ReplayEventKind::Pad,
                          .pad = 1,
                          .source = ReplaySource::SecondPad,
                          .value = 0x8000,
                          .step = 2}};
        replay.endStep = 3;
        fake.stepResults = {0, 0, 0, 0, 0, 0};
        ReplayPlayback script(replay);
        session.playBack(&script);
        session.initGame("game.gtbin");
        session.keyboardKey('W', true);
        session.setPadButton(InputSource::FirstGamePad, 0, 4, true);
        QVERIFY(session.held(buttonInput(0)));
        session.tick(); // cut after two steps, where the pad is due
        session.tick(); // the last step; then the playback lets go and ends
        QCOMPARE(observer.playbackEnds, 1);
        QVERIFY(!session.playingBack());
        session.keyboardKey('W', true);
        QCOMPARE(fake.callsWithoutTicks(),
                 (std::vector<std::string>{"Init(game.gtbin)", "SetKeyState(7,1)",
                                           "SetSnesKeyState(7,1,32768)", "SetKeyState(7,0)",
                                           "SetSnesKeyState(7,1,0)", "SetSnesKeyState(7,0,2048)"}));
        QCOMPARE(fake.count("Step"), 3);

        ReplayPlayback again(replay);
        session.playBack(&again);
        session.openGame("other.gtbin"); // starts the playback
        QVERIFY(session.playingBack());
        session.openGame("third.gtbin");
        QVERIFY(!session.playingBack());
        QCOMPARE(observer.playbackEnds, 2);
    }

    // Whole lines reach the file within a second of play; a file that cannot take more (a full
    // disk, the file or its folder deleted) ends the recording at once, says so naming the
    // file, and what it holds plays back as a recording cut short.
    void aRecordingSurvivesItsFile_data() {
        QTest::addColumn<int>("trouble"); // 0 none, 1 the disk fills, 2 the file, 3 the folder
        QTest::newRow("all well") << 0;
        QTest::newRow("a full disk") << 1;
#ifndef _WIN32 // Windows deletes no file while it is open for writing, nor reads it
        QTest::newRow("the file deleted") << 2;
        QTest::newRow("the folder deleted") << 3;
#endif
    }
    void aRecordingSurvivesItsFile() {
        QFETCH(int, trouble);
        TempFolder folder;
        std::filesystem::create_directory(folder / "take");
        QVERIFY(QFile::copy(GAMES_DIR "/pong.gtbin",
                            QString::fromStdString(folder / "take/pong.gtbin")));
        const std::string file = folder / "take/pong.gtreplay";
        std::chrono::steady_clock::time_point now{};
        FullDisk disk(trouble == 1 ? 4096 : std::uint64_t(1) << 30);
        Expected<NewFile, QString> output =
            createNamedOutput(QString::fromStdString(file), kRecordingOutput, {}, disk);
        QVERIFY(output);
        FakeStepTimer timer;
        RunSession session(library(), timer);
        InputRecorder recorder([&] { return now; });
        std::vector<QString> ends;
        recorder.setEndHandler(
            [&](const Expected<void, QString> &ended) { ends.push_back(ended.errorOrEmpty()); });
        session.addListener(recorder);
        recorder.arm(std::move(*output));
        session.initGame(folder / "take/pong.gtbin");
        const auto size = [&] { return QFileInfo(QString::fromStdString(file)).size(); };
        const qint64 header = size();
        QVERIFY(header > 0);
        for (int tick = 0; tick < 3; ++tick) { // within the first second: nothing more yet
            now += std::chrono::milliseconds(300);
            timer.fire();
        }
        QCOMPARE(size(), header);
        now += std::chrono::milliseconds(100);
        timer.fire();
        QVERIFY(size() > header);
#ifndef _WIN32
        QVERIFY(readAll(file).ends_with('\n'));
#endif
        if (trouble == 2)
            std::filesystem::remove(file);
        if (trouble == 3)
            std::filesystem::remove_all(folder / "take");
        for (int tick = 0; tick < 200 && ends.empty(); ++tick) {
            now += std::chrono::milliseconds(300);
            timer.fire();
            session.keyboardKey('W', tick % 2 == 0);
        }
        session.end();
        session.removeListener(recorder);
        QCOMPARE(ends.size(), std::size_t(1));
        if (trouble == 0) {
            QVERIFY(ends[0].isEmpty());
            return;
        }
        QVERIFY2(ends[0].contains(QDir::toNativeSeparators(QString::fromStdString(file))),
                 qPrintable(ends[0]));
        QVERIFY2(ends[0].contains(trouble == 1 ? "no space left" : "deleted"), qPrintable(ends[0]));
        QVERIFY(!recorder.recording());
        if (trouble == 1) {
            const std::string kept = readAll(file);
            const Expected<Replay, ReplayError> cut = parseReplay(kept);
            QVERIFY2(cut, cut ? "" : cut.error().text().c_str());
            QVERIFY(cut->cut && cut->endStep > 0);
        }
    }

    // A recording ends whole when its game ends, also by a reload, and starts only at an Init.
    void aReloadEndsTheRecording() {
        FakeSimLibrary fake;
        FakeStepTimer timer;
        TempFolder folder;
        const std::string game = folder.write("g.gtbin", std::string("game"));
        RunSession session(fake, timer);
        InputRecorder recorder;
        int ends = 0;
        recorder.setEndHandler(
            [&](const Expected<void, QString> &ended) { ends += ended ? 1 : 100; });
        session.addListener(recorder);
        session.initGame(game);
        recorder.arm(newFile(folder / "r.gtreplay"));
        session.tick();
        QVERIFY(!recorder.recording()); // armed, waiting for the next Init
        session.reloadGame();
        QVERIFY(recorder.recording());
        session.keyboardKey('1', true);
        timer.fire();
        session.reloadGame();
        QVERIFY(!recorder.recording());
        QCOMPARE(ends, 1);
        const Expected<Replay, ReplayError> parsed = parseReplay(readAll(folder / "r.gtreplay"));
        QVERIFY2(parsed, parsed ? "" : parsed.error().text().c_str());
        QCOMPARE(parsed->endStep, std::uint64_t(1));
        QCOMPARE(parsed->events.size(), std::size_t(1));

        // A game file that cannot be read cannot be recorded, and leaves no file behind.
        recorder.arm(newFile(folder / "s.gtreplay"));
        session.openGame(folder / "missing.gtbin");
        QCOMPARE(ends, 101);
        QVERIFY(!QFile::exists(QString::fromStdString(folder / "s.gtreplay")));
        session.removeListener(recorder);
    }
};

int main(int argc, char **argv) {
    // A library folder first: the 32-bit build's, for the runs through the host.
    if (argc > 1 && argv[1][0] != '-') {
        // Has to be set before the first call of library(), which binds for good.
        libraryFolder = argv[1];
        hosted = true;
        // Copies the program name over the folder and moves argv up by one, so Qt sees an ordinary
        // command line: {test, folder, -v1} becomes {test, -v1} with argc 2.
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    QCoreApplication app(argc, argv);
    ReplaySessionTest test;
    // The result is the number of failed tests, so the process returns zero only when all passed.
    return QTest::qExec(&test, argc, argv);
}
#include "replay_session_test.moc"
