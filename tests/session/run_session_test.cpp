// SPDX-License-Identifier: MIT
// The run session without a window, through the fake library and a fake timer: inputs
// held by several sources, the calls the library sees, ticks and the picture outputs.
#include "frontend/session/run_session.h"
#include "frontend/session/thread_tick_worker.h"
#include "tests/support/counting_timer.h"
#include "tests/support/fake_sim_library.h"
#include "tests/support/fake_step_timer.h"
#include "tests/support/hand_tick_worker.h"

#include <QEventLoop>
#include <QTest>

#include <algorithm>
#include <future>
#include <thread>
#include <utility>

using Calls = std::vector<std::string>;

// A call log as Qt Test prints it when a comparison fails.
QStringList listed(const Calls &calls) {
    QStringList list;
    for (const std::string &call : calls)
        list << QString::fromStdString(call);
    return list;
}

namespace {

// Logs into the library's call list, so that orders across the two can be checked. Each
// picture is logged by its first byte, with the game time.
class LoggingOutput : public PictureOutput {
  public:
    LoggingOutput(std::string name, std::vector<std::string> &log)
        : name_(std::move(name)), log_(log) {}
    void showPicture(const Picture &picture, std::chrono::milliseconds gameTime) override {
        log_.push_back(name_ + ".show(" + std::to_string(picture[0]) + "," +
                       std::to_string(gameTime.count()) + ")");
    }
    void close() override { log_.push_back(name_ + ".close"); }

  private:
    std::string name_;
    std::vector<std::string> &log_;
};

class LoggingObserver : public SessionEvents {
  public:
    explicit LoggingObserver(const RunSession &session) : session_(session) {}
    std::vector<std::string> log;
    void inputChanged(DeviceInput input, bool held) override {
        // What the window is told is what the session holds.
        QCOMPARE(held, session_.held(input));
        log.push_back(std::string(inputInfo(input).id) + (held ? " on" : " off"));
    }
    void tickEnded() override { log.push_back("tick"); }
    void keyMapChanged() override { log.push_back("key map"); }
    void gameStopped(const std::string &why) override {
        QCOMPARE(why, session_.stopReason());
        log.push_back("stopped: " + why);
    }

  private:
    const RunSession &session_;
};

struct Run {
    FakeSimLibrary fakeSim;
    FakeStepTimer timer;
    RunSession session{fakeSim, timer};
    LoggingObserver observer{session};

    Run() {
        session.addListener(observer);
        session.initGame("game.gtbin");
        fakeSim.calls.clear();
    }
};

Picture pictureOf(std::uint8_t value) {
    Picture p;
    p.fill(value);
    return p;
}

constexpr DeviceInput kFirstUp = padInput(0, 4);

// Which source each key call went out for.
class SourceLog : public SessionEvents {
  public:
    Calls sent;
    void keyStateSent(std::uint64_t, std::uint8_t keys, InputSource source) override {
        sent.push_back("keys " + std::to_string(keys) + " for " + name(source));
    }
    void snesKeyStateSent(std::uint64_t, int pad, std::uint16_t word, InputSource source) override {
        sent.push_back("pad " + std::to_string(pad) + " " + std::to_string(word) + " for " +
                       name(source));
    }

  private:
    static std::string name(InputSource source) {
        const char *const names[] = {"keyboard", "first pad", "second pad", "replay"};
        return names[static_cast<int>(source)];
    }
};
// A hosted library: a tick is one exchange, logged.
void hostTicks(FakeSimLibrary &fakeSim) {
    fakeSim.hostedTick = [&fakeSim](std::uint32_t handle, int, SimTickResult &result) {
        fakeSim.calls.push_back("Tick(" + std::to_string(handle) + ")");
        result.interval = 15;
        result.steps = 1;
    };
}

// The load's news, in order.
class LoadLog : public SessionEvents {
  public:
    Calls heard;
    void gameStarted(const std::string &path) override { heard.push_back("started " + path); }
    void gameEnding(std::uint64_t) override { heard.push_back("ending"); }
    void gameEnded() override { heard.push_back("ended"); }
    void awayCallChanged(AwayCall call) override {
        const char *const names[] = {"back", "away: Exit", "away: Init"};
        heard.push_back(names[static_cast<int>(call)]);
    }
};

constexpr DeviceInput kFirstB = padInput(0, 0);
constexpr DeviceInput kSecondB = padInput(1, 0);
constexpr DeviceInput kSecondA = padInput(1, 8);

} // namespace

class RunSessionTest : public QObject {
    Q_OBJECT
  private slots:
    void anInputIsHeldWhileAnySourceHoldsIt() {
        Run r;
        RunSession &s = r.session;
        s.keyboardKey(0x57, true); // W: first pad Up
        s.setPadButton(InputSource::FirstGamePad, 0, 4, true);
        s.keyboardKey(0x57, false);
        QVERIFY(s.held(kFirstUp));
        QVERIFY(!s.heldBy(InputSource::Keyboard, kFirstUp));
        s.setPadButton(InputSource::FirstGamePad, 0, 4, false);
        QVERIFY(!s.held(kFirstUp));
        // Each source's own bits, and the library gets them together.
        s.keyboardKey(0x23, true); // End: second pad B
        s.setInput(InputSource::SecondGamePad, kSecondA, true);
        QCOMPARE(int(s.snesKeyState(1)), 0x8080);
        QCOMPARE(r.fakeSim.calls,
                 (Calls{"SetSnesKeyState(7,0,2048)", "SetSnesKeyState(7,0,2048)",
                        "SetSnesKeyState(7,0,2048)", "SetSnesKeyState(7,0,0)",
                        "SetSnesKeyState(7,1,32768)", "SetSnesKeyState(7,1,32896)"}));
        QCOMPARE(r.observer.log, (Calls{"pad1.up on", "pad1.up on", "pad1.up on", "pad1.up off",
                                        "pad2.b on", "pad2.a on"}));
    }

    void releasingASourceReleasesOnlyWhatItHolds() {
        Run r;
        RunSession &s = r.session;
        for (std::uint16_t key : {0x31, 0x38, 0x57, 0x23}) // 1, 8, W, End
            s.keyboardKey(key, true);
        s.setInput(InputSource::FirstGamePad, kFirstUp, true);
        s.setInput(InputSource::FirstGamePad, kFirstB, true);
        r.fakeSim.calls.clear();
        r.observer.log.clear();

        s.releaseSource(InputSource::Keyboard);
        // One release each, in the order of the device's inputs; the pad still holds Up and B.
        QCOMPARE(r.fakeSim.calls, (Calls{"SetKeyState(7,128)", "SetKeyState(7,0)",
                                         "SetSnesKeyState(7,0,34816)", "SetSnesKeyState(7,1,0)"}));
        QCOMPARE(r.observer.log, (Calls{"button1 off", "button8 off", "pad1.up on", "pad2.b off"}));
        r.fakeSim.calls.clear();
        s.releaseSource(InputSource::Keyboard);
        QVERIFY(r.fakeSim.calls.empty());

        s.releaseSource(InputSource::FirstGamePad);
        QCOMPARE(r.fakeSim.calls, (Calls{"SetSnesKeyState(7,0,2048)", "SetSnesKeyState(7,0,0)"}));
        QVERIFY(!s.held(kFirstUp) && !s.held(kSecondB));
    }

    void keysGoThroughTheKeyMap() {
        Run r;
        RunSession &s = r.session;
        QVERIFY(!s.keyboardKey(0x45, true)); // E is not mapped
        QVERIFY(r.fakeSim.calls.empty());

        QVERIFY(s.keyboardKey(0x57, true)); // W held while the map changes
        KeyMap map = s.keyMap();
        map.assign(padInput(1, 4), 0x57);
        s.setKeyMap(map);
        // W's release could never reach the first pad's Up any more: it is released first.
        QCOMPARE(r.observer.log, (Calls{"pad1.up on", "pad1.up off", "key map"}));
        s.keyboardKey(0x57, true);
        QCOMPARE(r.fakeSim.calls, (Calls{"SetSnesKeyState(7,0,2048)", "SetSnesKeyState(7,0,0)",
                                         "SetSnesKeyState(7,1,2048)"}));
    }

    void startUpClearsInputsWithoutACall() {
        FakeSimLibrary fakeSim;
        FakeStepTimer timer;
        RunSession s(fakeSim, timer);
        LoggingObserver observer(s);
        s.addListener(observer);
        s.keyboardKey(0x31, true); // before any game: handle 0
        s.clearInputs();
        QCOMPARE(fakeSim.calls, Calls{"SetKeyState(0,1)"});
        QCOMPARE(observer.log, (Calls{"button1 on", "button1 off"}));
        QCOMPARE(int(s.keyState()), 0);
    }

    void everyPictureGoesToEveryOutputWithTheGameTime() {
        Run r;
        RunSession &s = r.session;
        LoggingOutput first("first", r.fakeSim.calls);
        LoggingOutput second("second", r.fakeSim.calls);
        s.addOutput(first);
        s.addOutput(second);
        r.fakeSim.stepResults = {0, 0, 30, 0, 15};
        r.fakeSim.pictureResults = {1, 0, 1, 0, 1};
        r.fakeSim.pictures = {pictureOf(1), pictureOf(2), pictureOf(3)};

        r.timer.fire(); // the timer's first tick comes 20 ms into the game
        QCOMPARE(r.fakeSim.calls,
                 (Calls{"Step(7)", "GetPicture(7)", "first.show(1,20)", "second.show(1,20)",
                        "Step(7)", "GetPicture(7)", "Step(7)", "GetPicture(7)", "first.show(2,20)",
                        "second.show(2,20)"}));
        QCOMPARE(r.timer.starts.back(), 30);
        QCOMPARE(r.observer.log, Calls{"tick"});

        r.fakeSim.calls.clear();
        s.removeOutput(first);
        s.tick();
        QCOMPARE(r.fakeSim.calls, (Calls{"Step(7)", "GetPicture(7)", "Step(7)", "GetPicture(7)",
                                         "second.show(3,50)"}));
        QCOMPARE(s.gameTime().count(), 50);

        // A new game's clock starts again.
        s.openGame("other.gtbin");
        QCOMPARE(s.gameTime().count(), 0);
        s.tick();
        QCOMPARE(s.gameTime().count(), 20);
    }

    void ticksAndKeysBeforeAnyGameUseHandleZero() {
        FakeSimLibrary fakeSim;
        FakeStepTimer timer;
        RunSession s(fakeSim, timer);
        QCOMPARE(timer.starts, std::vector<int>{20}); // paced from its creation
        fakeSim.stepResults = {5};
        timer.fire();
        s.keyboardKey(0x23, true); // End: second pad B
        QCOMPARE(fakeSim.calls, (Calls{"Step(0)", "GetPicture(0)", "SetSnesKeyState(0,1,32768)"}));
        QCOMPARE(timer.starts, (std::vector<int>{20, 10}));
        QVERIFY(s.held(kSecondB));
    }

    // The start holds the timer: nothing runs a tick until the first load, or until the start
    // asks for ticks without a game; a tick by hand still runs.
    void theStartHoldsTheTimerUntilTheFirstLoad_data() {
        QTest::addColumn<bool>("load");
        QTest::newRow("a game loaded") << true;
        QTest::newRow("ticks asked for without a game") << false;
    }
    void theStartHoldsTheTimerUntilTheFirstLoad() {
        QFETCH(bool, load);
        FakeSimLibrary fakeSim;
        FakeStepTimer timer;
        RunSession s(fakeSim, timer);
        s.holdTicks();
        QVERIFY(!timer.isActive());
        s.tick();
        QCOMPARE(fakeSim.calls, (Calls{"Step(0)", "GetPicture(0)"}));
        fakeSim.calls.clear();
        timer.stop(); // the tick by hand set the pace; the hold goes on
        if (load)
            s.initGame("game.gtbin");
        s.startTicking();
        QVERIFY(timer.isActive());
        QCOMPARE(fakeSim.calls, load ? Calls{"Init(game.gtbin)"} : Calls{});
    }

    // What one request of a stretch may run: as many ticks as asked up to the step named, at
    // most kMaxTicksPerStretch, and one while the caller checks every picture.
    void aStretchKeepsItsLimits_data() {
        QTest::addColumn<int>("maxTicks");
        QTest::addColumn<int>("until");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<int>("ticks");
        QTest::newRow("as many as asked") << 5 << 100 << false << 5;
        QTest::newRow("up to the step named") << 128 << 7 << false << 7;
        QTest::newRow("no more than a stretch holds")
            << 1000 << 1000 << false << kMaxTicksPerStretch;
        QTest::newRow("one while checked") << 128 << 100 << true << 1;
        QTest::newRow("none at the step named") << 128 << 0 << false << 0;
    }
    void aStretchKeepsItsLimits() {
        QFETCH(int, maxTicks);
        QFETCH(int, until);
        QFETCH(bool, checked);
        QFETCH(int, ticks);
        // Checked against nothing recorded: an in-process library goes tick by tick.
        struct NoneRecorded : RecordedPictures {
            std::uint64_t checkedThrough() const override { return 0; }
            std::uint64_t recordedBetween(std::uint64_t, std::uint64_t through, std::size_t,
                                          std::vector<SimStretchPicture> &) const override {
                return through;
            }
        } recorded;
        Run r; // every step asks for a pause: a tick of one step
        QCOMPARE(
            r.session.tickStretch(maxTicks, std::uint64_t(until), checked ? &recorded : nullptr),
            ticks);
        QCOMPARE(r.fakeSim.count("Step(7)"), ticks);
        QCOMPARE(r.session.steps(), std::uint64_t(ticks));
        QCOMPARE(int(std::count(r.observer.log.begin(), r.observer.log.end(), "tick")), ticks);
    }

    void openingAndReloading() {
        FakeSimLibrary fakeSim;
        FakeStepTimer timer;
        RunSession s(fakeSim, timer);
        s.reloadGame(); // nothing loaded yet: nothing to reload
        QVERIFY(fakeSim.calls.empty());

        fakeSim.stepResults = {300};
        s.tick();
        fakeSim.calls.clear();
        s.initGame("a.gtbin"); // start-up: no Exit, and the pace stays
        QCOMPARE(fakeSim.calls, Calls{"Init(a.gtbin)"});
        QCOMPARE(timer.interval(), 300);

        s.openGame("b.gtbin");
        QCOMPARE(fakeSim.calls, (Calls{"Init(a.gtbin)", "Exit(7)", "Init(b.gtbin)"}));
        QCOMPARE(timer.starts.back(), 20);
        fakeSim.stepResults = {300};
        s.tick(); // a reload, too, starts at the first pace again
        QCOMPARE(timer.interval(), 300);
        fakeSim.calls.clear();
        s.reloadGame();
        QCOMPARE(fakeSim.calls, (Calls{"Exit(8)", "Init(b.gtbin)"}));
        QCOMPARE(s.simHandle(), 9u);
        QCOMPARE(timer.starts.back(), 20);
        QCOMPARE(s.gamePath(), std::optional<std::string>("b.gtbin"));
    }

    void pauseStopsTheTimerAndATickStillRunsByHand() {
        Run r;
        RunSession &s = r.session;
        r.fakeSim.stepResults = {40, 25};
        s.pause();
        QVERIFY(!r.timer.isActive());
        s.tick();
        QCOMPARE(r.fakeSim.count("Step(7)"), 1);
        QVERIFY(!r.timer.isActive());
        QCOMPARE(s.gameTime().count(), 20);
        s.openGame("other.gtbin"); // a load while paused stays paused
        QVERIFY(!r.timer.isActive());
        s.resume();
        QVERIFY(r.timer.isActive());
        QCOMPARE(r.timer.interval(), 20);
    }

    void theEndClosesOutputsThenTheSimulationAndNothingFollows() {
        Run r;
        RunSession &s = r.session;
        LoggingOutput first("first", r.fakeSim.calls);
        LoggingOutput second("second", r.fakeSim.calls);
        s.addOutput(first);
        s.addOutput(second);
        s.keyboardKey(0x31, true);
        r.fakeSim.calls.clear();

        s.end();
        QCOMPARE(r.fakeSim.calls, (Calls{"first.close", "second.close", "Exit(7)"}));
        QVERIFY(!r.timer.isActive());
        s.end();
        r.timer.fire();
        s.tick();
        s.keyboardKey(0x31, false);
        s.releaseSource(InputSource::Keyboard);
        s.openGame("other.gtbin");
        s.resume();
        QCOMPARE(r.fakeSim.calls.size(), std::size_t(3));
        QVERIFY(!r.timer.isActive());
    }

    // The library fails during one kind of call; the session notices it right after that call.
    void aFailedLibraryStopsTheGameOnce_data() {
        QTest::addColumn<int>("during");
        QTest::newRow("tick") << 0;
        QTest::newRow("key") << 1;
        QTest::newRow("info") << 2;
    }
    void aFailedLibraryStopsTheGameOnce() {
        QFETCH(int, during);
        Run r;
        RunSession &s = r.session;
        r.fakeSim.pictureResults = {1};
        r.fakeSim.pictures = {Picture{}};
        s.tick();
        r.fakeSim.faultText = "host gone";
        QVERIFY(!s.gameStopped()); // noticed only after a call
        r.observer.log.clear();
        if (during == 0)
            s.tick();
        else if (during == 1)
            s.keyboardKey(0x31, true);
        else
            s.info();
        QVERIFY(s.gameStopped());
        QCOMPARE(s.stopReason(), std::string("host gone"));
        QVERIFY(!r.timer.isActive());
        r.fakeSim.calls.clear();

        // No more library calls for this game, and no second message; the inputs still show.
        r.timer.fire();
        s.tick();
        s.resume();
        QVERIFY(!r.timer.isActive());
        s.keyboardKey(0x32, true);
        QVERIFY(s.held(buttonInput(1)));
        QCOMPARE(s.info()[0], '\0');
        QVERIFY(r.fakeSim.calls.empty());
        QCOMPARE(
            std::count_if(r.observer.log.begin(), r.observer.log.end(),
                          [](const std::string &line) { return line.rfind("stopped", 0) == 0; }),
            1);

        // A new load clears it: the binding starts afresh, and the game runs again.
        s.openGame("other.gtbin");
        QVERIFY(!s.gameStopped());
        QVERIFY(s.stopReason().empty());
        QVERIFY(r.timer.isActive());
        r.fakeSim.stepResults = {0, 20};
        s.tick();
        QCOMPARE(r.fakeSim.calls, (Calls{"Exit(7)", "Init(other.gtbin)", "Step(8)", "GetPicture(8)",
                                         "Step(8)", "GetPicture(8)"}));
    }

    // The timer runs before any game, so a library can fail on a tick with handle 0; the load
    // that follows, at start-up or from the menu, must still run its game.
    void aLoadAfterAnEarlyFaultRunsItsGame_data() {
        QTest::addColumn<bool>("atStartUp");
        QTest::newRow("start-up's load") << true;
        QTest::newRow("File/Open") << false;
    }
    void aLoadAfterAnEarlyFaultRunsItsGame() {
        QFETCH(bool, atStartUp);
        FakeSimLibrary fakeSim;
        FakeStepTimer timer;
        RunSession s(fakeSim, timer);
        fakeSim.faultText = "host gone";
        s.tick();
        QVERIFY(s.gameStopped());
        QVERIFY(!timer.isActive());
        if (atStartUp)
            s.initGame("game.gtbin");
        else
            s.openGame("game.gtbin");
        QVERIFY(!s.gameStopped());
        QVERIFY(timer.isActive());
        fakeSim.calls.clear();
        fakeSim.stepResults = {20};
        timer.fire();
        QCOMPARE(fakeSim.calls, (Calls{"Step(7)", "GetPicture(7)"}));
    }

    // A library whose host is still starting: the run goes on without library calls, the load
    // waits for it, and the library then first sees the keys held at that moment.
    void aLoadWaitsForAStartingLibrary_data() {
        QTest::addColumn<int>("loads"); // 0: none, 1: the start-up's, 2: start-up's, then Open
        QTest::addColumn<Calls>("whenReady");
        QTest::newRow("no game yet") << 0 << Calls{"SetKeyState(0,1)", "SetSnesKeyState(0,0,2048)"};
        QTest::newRow("the start-up's game")
            << 1 << Calls{"Init(a.gtbin)", "SetKeyState(7,1)", "SetSnesKeyState(7,0,2048)"};
        QTest::newRow("opened meanwhile")
            << 2
            << Calls{"Exit(0)", "Init(b.gtbin)", "SetKeyState(7,1)", "SetSnesKeyState(7,0,2048)"};
    }
    void aLoadWaitsForAStartingLibrary() {
        QFETCH(int, loads);
        QFETCH(Calls, whenReady);
        FakeSimLibrary fakeSim;
        FakeStepTimer timer;
        RunSession s(fakeSim, timer);
        s.setLibraryStarting();
        QVERIFY(s.hostStarting());
        if (loads >= 1)
            s.initGame("a.gtbin");
        if (loads >= 2)
            s.openGame("b.gtbin");
        timer.fire();
        s.keyboardKey(0x31, true); // button 1
        s.keyboardKey(0x57, true); // W: first pad, Up
        s.keyboardKey(0x32, true); // button 2, let go again
        s.keyboardKey(0x32, false);
        QCOMPARE(s.info()[0], '\0');
        QVERIFY(fakeSim.calls.empty());
        QVERIFY(timer.isActive());
        QVERIFY(s.held(buttonInput(0)));

        s.takeStartedLibrary();
        QCOMPARE(fakeSim.calls, whenReady);
        fakeSim.calls.clear();
        fakeSim.stepResults = {20};
        timer.fire();
        const std::string handle = loads ? "7" : "0";
        QCOMPARE(fakeSim.calls, (Calls{"Step(" + handle + ")", "GetPicture(" + handle + ")"}));
    }

    // Each group of inputs held meanwhile goes out once, on behalf of a source that holds it.
    void keysHeldWhileTheLibraryStartsNameTheirSource() {
        FakeSimLibrary fakeSim;
        FakeStepTimer timer;
        RunSession s(fakeSim, timer);
        SourceLog log;
        s.addListener(log);
        s.setLibraryStarting();
        s.initGame("a.gtbin");
        s.keyboardKey(0x31, true);                              // button 1
        s.setPadButton(InputSource::FirstGamePad, 0, 4, true);  // Up on the first pad
        s.setPadButton(InputSource::SecondGamePad, 1, 0, true); // B on the second
        s.setPadButton(InputSource::FirstGamePad, 1, 1, true);  // and Y there, too
        s.takeStartedLibrary();
        QCOMPARE(log.sent, (Calls{"keys 1 for keyboard", "pad 0 2048 for first pad",
                                  "pad 1 49152 for first pad"}));
        s.removeListener(log);
    }

    // A library that shows a window of its own inside a call runs its message loop there,
    // which lets the step timer and the user in. No call starts before the one running has
    // returned: the ticks that came meanwhile are dropped, not made up for in a burst; keys
    // reach the library afterwards, in order, each once; a load, Info or the end come after.
    void aCallRunningItsOwnMessageLoopIsNeverEntered_data() {
        QTest::addColumn<int>("meanwhile"); // 0: keys, 1: File/Open, 2: Info, 3: the end
        QTest::addColumn<Calls>("after");
        QTest::newRow("keys") << 0
                              << Calls{"SetKeyState(7,1)", "SetKeyState(7,0)", "SetKeyState(7,2)"};
        QTest::newRow("File/Open") << 1 << Calls{"Exit(7)", "Init(b.gtbin)"};
        QTest::newRow("Info") << 2 << Calls{"Info(1024)"};
        QTest::newRow("the end") << 3 << Calls{"out.close", "Exit(7)"};
    }
    void aCallRunningItsOwnMessageLoopIsNeverEntered() {
        QFETCH(int, meanwhile);
        QFETCH(Calls, after);
        FakeSimLibrary fakeSim;
        CountingTimer timer;
        RunSession s(fakeSim, timer);
        LoggingOutput out("out", fakeSim.calls);
        s.addOutput(out);
        int fires = 0;
        bool heldInside = false;
        std::array<char, GLOWTILE_INFO_SIZE> infoInside{};
        infoInside[0] = 'x';
        fakeSim.duringCall = [&](const std::string &call) {
            if (call != "Init(a.gtbin)")
                return;
            QEventLoop library;
            timer.fired = [&] {
                if (++fires == 3)
                    library.quit();
            };
            library.exec();
            if (meanwhile == 0) {
                s.keyboardKey(0x31, true);
                heldInside = s.held(buttonInput(0));
                s.keyboardKey(0x31, false);
                s.keyboardKey(0x32, true);
            } else if (meanwhile == 1) {
                s.openGame("b.gtbin");
            } else if (meanwhile == 2) {
                infoInside = s.info();
                s.whenLibraryFree([&] { s.info(); });
            } else {
                s.end();
            }
            QVERIFY(s.callRunning());
        };
        s.initGame("a.gtbin");
        fakeSim.duringCall = {};

        Calls expected{"Init(a.gtbin)"};
        expected.insert(expected.end(), after.begin(), after.end());
        QCOMPARE(fakeSim.calls, expected);
        QVERIFY(!fakeSim.nested);
        QCOMPARE(fires, 3);
        QCOMPARE(heldInside, meanwhile == 0); // the window shows it at once
        QCOMPARE(infoInside[0], meanwhile == 2 ? '\0' : 'x');
        if (meanwhile == 3)
            return;
        // The next fire is one tick again.
        QEventLoop loop;
        timer.fired = [&] { loop.quit(); };
        loop.exec();
        QCOMPARE(fakeSim.count("Step("), 1);
    }

    void closingWhileTheLibraryStartsMakesNoCall() {
        FakeSimLibrary fakeSim;
        FakeStepTimer timer;
        RunSession s(fakeSim, timer);
        s.setLibraryStarting();
        s.initGame("a.gtbin");
        s.end();
        s.takeStartedLibrary();
        QVERIFY(fakeSim.calls.empty());
    }

    void aLoadThatFailsStopsAgain() {
        Run r;
        RunSession &s = r.session;
        r.fakeSim.faultText = "no host";
        r.fakeSim.faultSurvivesInit = true;
        s.openGame("other.gtbin");
        QVERIFY(s.gameStopped());
        s.reloadGame();
        QVERIFY(s.gameStopped());
        QCOMPARE(r.observer.log, (Calls{"stopped: no host", "stopped: no host"}));
        QVERIFY(!r.timer.isActive());
    }

    // A hosted library's tick is one exchange; its pictures come as the in-process ones do.
    void aBatchedTickShowsEveryPictureInOrder() {
        FakeSimLibrary fakeSim;
        FakeStepTimer timer;
        fakeSim.hostedTick = [&](std::uint32_t handle, int, SimTickResult &result) {
            fakeSim.calls.push_back("Tick(" + std::to_string(handle) + ")");
            result.interval = 15;
            result.steps = 3;
            result.pictureCount = 2;
            result.pictures[0].fill(4);
            result.pictures[1].fill(9);
        };
        RunSession s(fakeSim, timer);
        LoggingOutput out("out", fakeSim.calls);
        s.addOutput(out);
        s.initGame("game.gtbin");
        s.tick();
        QCOMPARE(fakeSim.calls,
                 (Calls{"Init(game.gtbin)", "Tick(7)", "out.show(4,20)", "out.show(9,20)"}));
        QCOMPARE(timer.starts.back(), 15);
    }

    // A hosted tick on the worker: the window goes on meanwhile, and what comes during the
    // tick reaches the library after it, in order, each once; the next countdown starts from
    // the tick's end. Each row ends the tick in its own way.
    void aTickOnTheWorkerKeepsTheOrderOfCalls_data() {
        QTest::addColumn<int>("endedBy"); // 0: the worker, 1: Info, 2: File/Open, 3: the end
        QTest::addColumn<Calls>("after");
        const Calls tick = {"Tick(7)",          "out.show(4,20)",   "SetKeyState(7,1)",
                            "SetKeyState(7,0)", "SetKeyState(7,2)", "toggle"};
        const auto then = [&](const Calls &more) {
            Calls all = tick;
            all.insert(all.end(), more.begin(), more.end());
            return all;
        };
        QTest::newRow("the worker") << 0 << tick;
        QTest::newRow("Info") << 1 << then({"Info(1024)"});
        QTest::newRow("File/Open") << 2 << then({"Exit(7)", "Init(next.gtbin)"});
        QTest::newRow("the end") << 3 << then({"out.close", "Exit(7)"});
        // Info waits for the tick, then goes away on the worker: the Open waits for it in turn.
        QTest::newRow("Help/Info, then File/Open")
            << 4 << then({"Info(1024)", "Exit(7)", "Init(next.gtbin)"});
    }
    void aTickOnTheWorkerKeepsTheOrderOfCalls() {
        QFETCH(int, endedBy);
        QFETCH(Calls, after);
        HandTickWorker worker;
        FakeSimLibrary fakeSim;
        FakeStepTimer timer;
        fakeSim.hostedTick = [&](std::uint32_t handle, int, SimTickResult &result) {
            fakeSim.calls.push_back("Tick(" + std::to_string(handle) + ")");
            result.interval = 15;
            result.steps = 1;
            result.pictureCount = 1;
            result.pictures[0].fill(4);
        };
        RunSession s(fakeSim, timer);
        s.setTickWorker(&worker);
        LoggingOutput out("out", fakeSim.calls);
        s.addOutput(out);
        s.initGame("game.gtbin");
        worker.complete(); // the Init goes to the worker too
        fakeSim.calls.clear();

        timer.fire();
        QVERIFY(s.tickUnderWay());
        QVERIFY(!timer.isActive());
        timer.fire(); // no second tick while one is under way
        s.keyboardKey(0x31, true);
        QVERIFY(s.held(buttonInput(0))); // the indicator's state changes at once
        s.keyboardKey(0x31, false);
        s.keyboardKey(0x32, true);
        s.whenLibraryFree([&] { fakeSim.calls.push_back("toggle"); });
        QVERIFY(fakeSim.calls.empty());

        if (endedBy == 0)
            worker.finish();
        else if (endedBy == 1)
            s.info();
        else if (endedBy == 2)
            s.openGame("next.gtbin");
        else if (endedBy == 3)
            s.end();
        else {
            s.askInfo([](const RunSession::InfoText &) {});
            s.openGame("next.gtbin");
        }
        while (worker.busy()) // an Exit and an Init, away in their turn
            worker.complete();
        QCOMPARE(fakeSim.calls, after);
        QVERIFY(!s.tickUnderWay());
        QCOMPARE(timer.isActive(), endedBy != 3);
        if (endedBy == 0)
            QCOMPARE(timer.starts.back(), 15);
    }

    // A hosted library's Init and Exit go to the worker as its ticks do, and the session goes
    // on meanwhile: the Exit returns before the Init begins, nothing reaches the library
    // between the two, and what comes during either waits until the load has completed, in
    // order, each once; ticks meanwhile are dropped.
    void aHostedLoadRunsAwayAndWhatComesWaitsForIt_data() {
        QTest::addColumn<int>("meanwhile"); // 0: keys, 1: File/Open, 2: Info, 3: the end, 4: ticks
        QTest::addColumn<Calls>("after");   // once the Init has returned
        QTest::addColumn<Calls>("later");   // once every call away has returned
        // Each key goes to the worker in its turn once the Init is back.
        QTest::newRow("keys") << 0 << Calls{}
                              << Calls{"SetKeyState(8,1)", "SetKeyState(8,0)", "SetKeyState(8,2)"};
        QTest::newRow("File/Open") << 1 << Calls{} << Calls{"Exit(8)", "Init(c.gtbin)"};
        QTest::newRow("Info") << 2 << Calls{"Info(1024)"} << Calls{};
        QTest::newRow("the end") << 3 << Calls{"out.close"} << Calls{"Exit(8)"};
        QTest::newRow("ticks") << 4 << Calls{} << Calls{};
    }
    void aHostedLoadRunsAwayAndWhatComesWaitsForIt() {
        QFETCH(int, meanwhile);
        QFETCH(Calls, after);
        QFETCH(Calls, later);
        HandTickWorker worker;
        FakeSimLibrary fakeSim;
        hostTicks(fakeSim);
        FakeStepTimer timer;
        RunSession s(fakeSim, timer);
        s.setTickWorker(&worker);
        LoggingOutput out("out", fakeSim.calls);
        s.addOutput(out);
        LoadLog log;
        s.addListener(log);
        s.initGame("a.gtbin");
        QVERIFY(fakeSim.calls.empty());
        QCOMPARE(s.awayCall(), AwayCall::Starting);
        worker.complete();
        QCOMPARE(fakeSim.calls, Calls{"Init(a.gtbin)"});
        QCOMPARE(log.heard, (Calls{"away: Init", "back", "started a.gtbin"}));
        fakeSim.calls.clear();
        log.heard.clear();

        s.openGame("b.gtbin");
        QVERIFY(fakeSim.calls.empty());
        QVERIFY(s.callRunning());
        QCOMPARE(s.awayCall(), AwayCall::Ending);
        QVERIFY(!timer.isActive()); // nothing to tick meanwhile
        std::array<char, GLOWTILE_INFO_SIZE> infoInside{};
        infoInside[0] = 'x';
        if (meanwhile == 0) {
            s.keyboardKey(0x31, true);
            QVERIFY(s.held(buttonInput(0))); // the indicator's state changes at once
            s.keyboardKey(0x31, false);
            s.keyboardKey(0x32, true);
        } else if (meanwhile == 1) {
            s.openGame("c.gtbin");
        } else if (meanwhile == 2) {
            infoInside = s.info();
            s.whenLibraryFree([&] { s.info(); });
        } else if (meanwhile == 3) {
            s.end();
            QVERIFY(!s.ended()); // it comes once the load has completed
        } else {
            timer.fire();
        }
        QVERIFY(fakeSim.calls.empty());
        worker.complete(); // the Exit
        QCOMPARE(fakeSim.calls, Calls{"Exit(7)"});
        QCOMPARE(s.awayCall(), AwayCall::Starting);
        if (meanwhile == 4)
            timer.fire();
        worker.complete(); // the Init
        Calls expected{"Exit(7)", "Init(b.gtbin)"};
        expected.insert(expected.end(), after.begin(), after.end());
        QCOMPARE(listed(fakeSim.calls), listed(expected));
        QCOMPARE(Calls(log.heard.begin(), log.heard.begin() + 6),
                 (Calls{"ending", "away: Exit", "ended", "away: Init", "back", "started b.gtbin"}));
        QCOMPARE(infoInside[0], meanwhile == 2 ? '\0' : 'x');

        fakeSim.calls.clear();
        while (worker.busy())
            worker.complete();
        QCOMPARE(listed(fakeSim.calls), listed(later));
        QVERIFY(!fakeSim.nested);
        QCOMPARE(s.awayCall(), AwayCall::None);
        QCOMPARE(s.ended(), meanwhile == 3);
        QCOMPARE(timer.isActive(), meanwhile != 3);
        if (meanwhile == 3)
            return;
        // The Open's pace, then one tick again.
        QCOMPARE(timer.starts.back(), RunSession::kLoadIntervalMs);
        fakeSim.calls.clear();
        timer.fire();
        worker.complete();
        QCOMPARE(listed(fakeSim.calls),
                 QStringList{"Tick(" + QString::number(s.simHandle()) + ")"});
        s.removeListener(log);
    }

    // Help/Info of a hosted library goes to the worker too: keys meanwhile come after it, and
    // the answer once it is back; in this process it answers at once.
    void infoIsAskedWhereTheLoadsGo_data() {
        QTest::addColumn<bool>("hosted");
        QTest::newRow("hosted") << true;
        QTest::newRow("in this process") << false;
    }
    void infoIsAskedWhereTheLoadsGo() {
        QFETCH(bool, hosted);
        HandTickWorker worker;
        FakeSimLibrary fakeSim;
        if (hosted)
            hostTicks(fakeSim);
        FakeStepTimer timer;
        RunSession s(fakeSim, timer);
        s.setTickWorker(&worker);
        s.initGame("a.gtbin");
        worker.complete();
        fakeSim.calls.clear();
        Calls answers;
        s.askInfo([&](const RunSession::InfoText &text) { answers.emplace_back(text.data()); });
        QCOMPARE(s.awayCall(), hosted ? AwayCall::Info : AwayCall::None);
        s.keyboardKey(0x31, true);
        if (hosted) {
            QVERIFY(fakeSim.calls.empty());
            QVERIFY(answers.empty());
            worker.complete();
            QCOMPARE(answers, Calls{"Fake library"}); // before the key, which goes away too
            worker.complete();
        }
        QCOMPARE(listed(fakeSim.calls), (QStringList{"Info(1024)", "SetKeyState(7,1)"}));
        QCOMPARE(answers, Calls{"Fake library"});
        QCOMPARE(s.awayCall(), AwayCall::None);
    }

    // A hosted library's key calls go to the worker as its ticks do, one call for each change,
    // and the library sees what it sees in this process: every key state once, in the order it
    // came, between the same ticks, told at the same steps. A tick that comes during a key call
    // waits for it instead of being dropped, as the call on this thread would have held it
    // back, and keeps its pace: the timer is stopped only inside its own turn.
    void hostedKeysReachTheLibraryAsInThisProcess_data() {
        // Typed one by one: d/u the key 1 down/up, e the key 2 down, p/q the first pad's
        // first button down/up, t the timer's tick, c the worker completing one call (nothing
        // in this process); whatever is left away at the end completes in its turn. The timer
        // never ticks during a tick (it rests then), and at most once during a key call (it
        // rests after that).
        QTest::addColumn<QString>("script");
        // A recording plays back, its calls due after steps 1 and 3, in place of the keys.
        QTest::addColumn<bool>("playback");
        QTest::addColumn<int>("calls"); // the library's, once the game runs
        QTest::newRow("one key") << "d" << false << 1;
        QTest::newRow("keys during a key call") << "dueqc" << false << 4;
        QTest::newRow("keys during a tick") << "tdupc" << false << 4;
        QTest::newRow("a tick during a key call") << "dtuc" << false << 3;
        QTest::newRow("keys of a tick, then a tick") << "tdcutc" << false << 4;
        QTest::newRow("ticks between key calls") << "dtccutcceqtccc" << false << 7;
        // Four ticks and the three recorded calls.
        QTest::newRow("a playback's keys") << "tctccctct" << true << 7;
    }
    void hostedKeysReachTheLibraryAsInThisProcess() {
        QFETCH(QString, script);
        QFETCH(bool, playback);
        QFETCH(int, calls);
        class Recorded : public Playback {
          public:
            std::vector<PlaybackInput> takeDue(std::uint64_t steps) override {
                if (steps == 1 && next_ == 0) {
                    next_ = 1;
                    return {{false, 0, 1}, {true, 0, 5}};
                }
                if (steps == 3 && next_ == 1) {
                    next_ = 2;
                    return {{false, 0, 0}};
                }
                return {};
            }
            int stepLimit(std::uint64_t, int maxSteps) const override { return maxSteps; }
            bool finished(std::uint64_t) const override { return next_ == 2; }

          private:
            int next_ = 0;
        };
        class StepLog : public SessionEvents {
          public:
            Calls sent;
            void keyStateSent(std::uint64_t steps, std::uint8_t keys, InputSource) override {
                sent.push_back(std::to_string(keys) + " at " + std::to_string(steps));
            }
            void snesKeyStateSent(std::uint64_t steps, int, std::uint16_t word,
                                  InputSource) override {
                sent.push_back("pad " + std::to_string(word) + " at " + std::to_string(steps));
            }
        };
        class PaceTimer : public FakeStepTimer {
          public:
            int stopsOutsideTicks = 0;
            void stop() override {
                stopsOutsideTicks += inTick_ ? 0 : 1;
                FakeStepTimer::stop();
            }
            void tick() {
                inTick_ = true;
                fire();
                inTick_ = false;
            }

          private:
            bool inTick_ = false;
        };
        struct Played {
            Calls calls;
            Calls sent;
        };
        // Qt Test's checks return from the lambda: it fills played.
        const auto play = [&](bool hosted, Played &played) {
            HandTickWorker worker;
            FakeSimLibrary fakeSim;
            if (hosted)
                hostTicks(fakeSim);
            PaceTimer timer;
            RunSession s(fakeSim, timer);
            s.setTickWorker(&worker);
            StepLog log;
            s.addListener(log);
            Recorded recorded;
            if (playback)
                s.playBack(&recorded);
            s.initGame("a.gtbin");
            worker.complete();
            timer.stopsOutsideTicks = 0;
            fakeSim.calls.clear();
            for (const QChar c : script) {
                const std::size_t before = fakeSim.calls.size();
                if (c == 'd' || c == 'u')
                    s.keyboardKey(0x31, c == 'd');
                else if (c == 'e')
                    s.keyboardKey(0x32, true);
                else if (c == 'p' || c == 'q')
                    s.setPadButton(InputSource::Keyboard, 0, 0, c == 'p');
                else if (c == 't')
                    timer.tick();
                else if (hosted)
                    worker.complete();
                // This thread never waits for the host: every call is away on the worker.
                if (hosted && c != 'c')
                    QCOMPARE(fakeSim.calls.size(), before);
            }
            while (worker.busy())
                worker.complete();
            QVERIFY(!fakeSim.nested);
            QVERIFY(!s.callRunning());
            QCOMPARE(timer.stopsOutsideTicks, 0);
            QVERIFY(timer.isActive());
            // A tick is one exchange with a host, its Step and GetPicture here.
            for (const std::string &call : fakeSim.calls)
                if (call.rfind("GetPicture(", 0) != 0)
                    played.calls.push_back(call.rfind("Step(", 0) == 0 ? "Tick" + call.substr(4)
                                                                       : call);
            played.sent = log.sent;
            s.removeListener(log);
        };
        Played inProcess;
        Played hosted;
        play(false, inProcess);
        play(true, hosted);
        QCOMPARE(listed(hosted.calls), listed(inProcess.calls));
        QCOMPARE(listed(hosted.sent), listed(inProcess.sent));
        QCOMPARE(int(inProcess.calls.size()), calls);
    }

    // With the program's worker the calls run on its thread: the session's thread is free
    // while the library takes its time, and hears the end through its event loop.
    void aHostedLoadLeavesThisThreadFree() {
        ThreadTickWorker worker;
        FakeSimLibrary fakeSim;
        hostTicks(fakeSim);
        FakeStepTimer timer;
        RunSession s(fakeSim, timer);
        s.setTickWorker(&worker);
        const auto self = std::this_thread::get_id();
        std::vector<std::thread::id> calledOn;
        std::promise<void> release;
        const std::shared_future<void> released = release.get_future().share();
        fakeSim.duringCall = [&](const std::string &call) {
            if (call.rfind("Exit(", 0) == 0 || call.rfind("Init(", 0) == 0)
                calledOn.push_back(std::this_thread::get_id());
            if (call == "Exit(7)")
                released.wait(); // a library flushing a file
        };
        s.initGame("a.gtbin");
        QTRY_COMPARE(s.awayCall(), AwayCall::None);
        s.openGame("b.gtbin");
        // Back here while the Exit still runs.
        QCOMPARE(s.awayCall(), AwayCall::Ending);
        s.keyboardKey(0x31, true);
        release.set_value();
        QTRY_COMPARE(s.awayCall(), AwayCall::None);
        fakeSim.duringCall = {};
        QCOMPARE(listed(fakeSim.callsWithoutTicks()),
                 (QStringList{"Init(a.gtbin)", "Exit(7)", "Init(b.gtbin)", "SetKeyState(8,1)"}));
        QCOMPARE(calledOn.size(), std::size_t(3));
        for (const std::thread::id id : calledOn)
            QVERIFY(id != self);
    }

    // With the program's worker a hosted key call runs on its thread: while the host takes its
    // time this thread goes on, the keys and the tick that come meanwhile wait, and all reach
    // the library in the order they came.
    void aHostedKeyCallLeavesThisThreadFree() {
        ThreadTickWorker worker;
        FakeSimLibrary fakeSim;
        hostTicks(fakeSim);
        FakeStepTimer timer;
        RunSession s(fakeSim, timer);
        s.setTickWorker(&worker);
        s.initGame("a.gtbin");
        QTRY_COMPARE(s.awayCall(), AwayCall::None);
        const auto self = std::this_thread::get_id();
        std::vector<std::thread::id> calledOn;
        std::promise<void> release;
        const std::shared_future<void> released = release.get_future().share();
        fakeSim.duringCall = [&](const std::string &call) {
            if (call.rfind("SetKeyState(", 0) == 0)
                calledOn.push_back(std::this_thread::get_id());
            if (call == "SetKeyState(7,1)")
                released.wait(); // a host that is slow to answer
        };
        s.keyboardKey(0x31, true);
        // Back here while the call still runs.
        QVERIFY(s.callRunning());
        s.keyboardKey(0x31, false);
        timer.fire();
        s.keyboardKey(0x32, true);
        release.set_value();
        QTRY_VERIFY(!s.callRunning());
        fakeSim.duringCall = {};
        QCOMPARE(listed(fakeSim.calls),
                 (QStringList{"Init(a.gtbin)", "SetKeyState(7,1)", "SetKeyState(7,0)", "Tick(7)",
                              "SetKeyState(7,2)"}));
        QCOMPARE(calledOn.size(), std::size_t(3));
        for (const std::thread::id id : calledOn)
            QVERIFY(id != self);
    }

    // The program's worker: the work runs on its thread, each end once on this one, whether it
    // comes through the event loop or through finish().
    void theThreadWorkerEndsEachWorkOnce() {
        ThreadTickWorker worker;
        const auto self = std::this_thread::get_id();
        std::thread::id workedOn;
        int ends = 0;
        worker.run([&] { workedOn = std::this_thread::get_id(); }, [&] { ++ends; });
        QTRY_COMPARE(ends, 1);
        QVERIFY(workedOn != self);
        worker.run([] {}, [&] { ++ends; });
        worker.finish();
        QCOMPARE(ends, 2);
        QCoreApplication::processEvents();
        worker.finish();
        QCOMPARE(ends, 2);
    }

    void anInProcessLibraryTicksOnThisThread() {
        struct UnusedWorker : TickWorker {
            void run(std::function<void()>, std::function<void()>) override { QFAIL("used"); }
            void finish() override {}
        } worker;
        Run r;
        r.session.setTickWorker(&worker);
        r.fakeSim.stepResults = {20};
        r.timer.fire();
        QCOMPARE(r.fakeSim.calls, (Calls{"Step(7)", "GetPicture(7)"}));
        QVERIFY(!r.session.tickUnderWay());
    }
};

QTEST_GUILESS_MAIN(RunSessionTest)
#include "run_session_test.moc"
