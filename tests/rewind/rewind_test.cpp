// SPDX-License-Identifier: MIT
// Fast forward, rewind and step back over a run session, with a small game as the library and
// fake timers: the pace of fast forward, the pictures shown backwards, the calls the library
// gets when it is brought back, a game that does not repeat itself, and a recording of inputs
// that stays a valid recording across a rewind.
#include "frontend/replay/input_recorder.h"
#include "frontend/replay/named_output.h"
#include "frontend/replay/picture_checksum.h"
#include "frontend/replay/replay_format.h"
#include "frontend/replay/replay_playback.h"
#include "frontend/rewind/fast_forward.h"
#include "frontend/rewind/follower.h"
#include "frontend/rewind/rewind_control.h"
#include "frontend/session/library_switch.h"
#include "frontend/session/run_session.h"
#include "frontend/session/tick_worker.h"
#include "tests/rewind/tiny_game.h"
#include "tests/support/fake_step_timer.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_folder.h"

#include <QTest>

#include <fstream>

using Calls = std::vector<std::string>;

namespace {

// Remembers what the outputs were shown, by the picture's step (its first two bytes).
class StepOutput : public PictureOutput {
  public:
    std::vector<int> steps;
    std::vector<std::int64_t> times;
    Picture last{};
    void showPicture(const Picture &picture, std::chrono::milliseconds gameTime) override {
        steps.push_back(picture[0] | picture[1] << 8);
        times.push_back(gameTime.count());
        last = picture;
    }
    void close() override {}
};

// A session on the small game with the rewind listening and the pictures going to an output.
struct Play {
    explicit Play(bool exact = true) : game(exact) {
        session.addListener(rewind);
        session.addOutput(output);
        rewind.setInexactHandler([this](const std::string &why) { told.push_back(why); });
        session.initGame("g");
    }
    ~Play() { session.end(); }
    // Ticks by the timer; each runs one step (the game always asks for a pause).
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            timer.fire();
    }

    TinyGame game;
    FakeStepTimer timer;
    FakeStepTimer showTimer;
    RunSession session{game, timer};
    RewindControl rewind{session, showTimer};
    StepOutput output;
    std::vector<std::string> told;
};

// The calls of a log from its Init up to the end of step `step`, as the library would get them
// played straight there: keys sent once `step` steps had run come after that tick, and go.
Calls callsUpTo(const Calls &log, std::uint64_t step) {
    Calls upTo;
    std::uint64_t steps = 0;
    for (const std::string &call : log) {
        if (call.rfind("Steps(", 0) == 0) {
            const std::uint64_t n = std::stoull(call.substr(6));
            const std::uint64_t taken = std::min(n, step - steps);
            if (taken > 0)
                upTo.push_back("Steps(" + std::to_string(taken) + ")");
            steps += taken;
            if (steps == step && taken < n)
                break;
        } else if (steps >= step && call.rfind("Init(", 0) != 0) {
            break;
        } else {
            upTo.push_back(call);
        }
    }
    return upTo;
}

} // namespace

class RewindTest : public QObject {
    Q_OBJECT

  private slots:
    void fastForwardWaitsPartOfThePause_data() {
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("pause");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<int>("waited"); // in all, to the ms
        // The waits add up to the pauses over the speed, whatever the rounding.
        QTest::newRow("4x of 10 ms") << 4 << 10 << 8 << 20;
        QTest::newRow("4x of 16 ms") << 4 << 16 << 8 << 32;
        QTest::newRow("16x of 10 ms") << 16 << 10 << 32 << 20;
        QTest::newRow("3x of 10 ms") << 3 << 10 << 9 << 30;
        QTest::newRow("as fast as it goes") << 0 << 25 << 8 << 0;
    }
    void fastForwardWaitsPartOfThePause() {
        QFETCH(int, speed);
        QFETCH(int, pause);
        QFETCH(int, ticks);
        QFETCH(int, waited);
        Play play;
        play.game.pause = std::uint16_t(pause);
        play.ticks(1);
        FastForward fast(play.session);
        fast.setSpeed(speed);
        play.timer.starts.clear();
        fast.setKeyHeld(true); // the countdown under way, then each tick's
        play.ticks(ticks - 1);
        int sum = 0;
        for (int wait : play.timer.starts)
            sum += wait;
        QCOMPARE(sum, waited);
        // The game's clock goes by the pauses it asked for, not by the waits.
        QCOMPARE(play.session.gameTime().count(),
                 std::int64_t(RunSession::kLoadIntervalMs + pause * (ticks - 1)));
    }

    void fastForwardKeyAndMenuItem() {
        Play play;
        play.ticks(1);
        FastForward fast(play.session);
        // Held: at once at the new pace, without waiting for the countdown under way.
        play.timer.starts.clear();
        fast.setKeyHeld(true);
        QCOMPARE(play.timer.starts, std::vector<int>{2});
        // Let go: back to the game's pace at once.
        fast.setKeyHeld(false);
        QCOMPARE(play.timer.starts, (std::vector<int>{2, 10}));
        // The menu item holds it on, whatever the key does.
        fast.setChecked(true);
        fast.setKeyHeld(true);
        fast.setKeyHeld(false);
        QVERIFY(play.session.fastForward());
        fast.setChecked(false);
        QVERIFY(!play.session.fastForward());
        // Paused, nothing starts the timer.
        play.session.pause();
        fast.setKeyHeld(true);
        QVERIFY(!play.timer.isActive());
    }

    void rewindShowsThePastBackwardsAndGoesOnFromIt() {
        Play play;
        play.ticks(10);
        play.session.setPadButton(InputSource::Keyboard, 0, 7, true); // Right
        play.ticks(20);
        play.session.setInput(InputSource::Keyboard, buttonInput(0), true);
        play.ticks(10);
        play.session.setInput(InputSource::Keyboard, buttonInput(0), false);
        play.ticks(10);
        const Calls original = play.game.sinceLastInit();
        play.output.steps.clear();
        play.output.times.clear();

        play.rewind.startRewind();
        play.rewind.startRewind(); // the key's repeat
        QVERIFY(play.rewind.rewinding());
        QVERIFY(!play.timer.isActive()); // the game stands still meanwhile
        QCOMPARE(play.showTimer.interval(), 10);
        for (int i = 0; i < 25; ++i)
            play.showTimer.fire();
        // One tick back each time, each tick showing the last picture it had: the odd steps
        // bring none.
        QCOMPARE(play.output.steps.size(), std::size_t(25));
        QCOMPARE(play.output.steps.front(), 48);
        QCOMPARE(play.output.steps.back(), 24);
        // The outputs' clock runs on meanwhile, at the game's pace.
        QCOMPARE(play.output.times.front(), std::int64_t(20 + 10 * 49 + 10));
        QCOMPARE(play.output.times.back(), std::int64_t(20 + 10 * 49 + 10 * 25));

        // Still held by the keyboard when let go: the game goes on with Right.
        play.rewind.endRewind();
        QVERIFY(!play.rewind.rewinding());
        QCOMPARE(play.session.steps(), std::uint64_t(25));
        QCOMPARE(play.game.stepsSinceInit(), std::uint64_t(25));
        QCOMPARE(play.session.gameTime().count(), std::int64_t(20 + 10 * 24));
        QVERIFY(play.timer.isActive());
        QVERIFY(play.told.empty());
        // The library got the calls of the original play up to step 25, then the keys held.
        Calls expected = callsUpTo(original, 25);
        expected.insert(expected.end(), {"Keys(00)", "Pad(0,0100)", "Pad(1,0000)"});
        const Calls calls = play.game.sinceLastInit();
        QCOMPARE(calls, expected);
        // Exit then Init: no other call came between them.
        const Calls &all = play.game.calls;
        QCOMPARE(all[all.size() - calls.size() - 1], std::string("Exit"));
        QCOMPARE(play.output.steps.back(), 24);

        // Live from there, and a second rewind goes back through the new past.
        play.ticks(3);
        QCOMPARE(play.game.stepsSinceInit(), std::uint64_t(28));
        QCOMPARE(play.output.last[2], std::uint8_t(18)); // the dot went on from where it stood
        play.rewind.startRewind();
        play.showTimer.fire();
        play.rewind.endRewind();
        QCOMPARE(play.session.steps(), std::uint64_t(27));
        QVERIFY(play.told.empty());
    }

    void stepBackGoesOneTick_data() {
        QTest::addColumn<bool>("paused");
        QTest::newRow("running") << false;
        QTest::newRow("paused") << true;
    }
    void stepBackGoesOneTick() {
        QFETCH(bool, paused);
        Play play;
        play.session.setPadButton(InputSource::Keyboard, 0, 7, true);
        play.ticks(8);
        if (paused)
            play.session.pause();
        QVERIFY(play.rewind.stepBack());
        QCOMPARE(play.session.steps(), std::uint64_t(7));
        QCOMPARE(play.session.paused(), paused);
        QCOMPARE(play.timer.isActive(), !paused);
        QCOMPARE(play.output.steps.back(), 6);
        QVERIFY(play.rewind.stepBack());
        QVERIFY(play.rewind.stepBack());
        QCOMPARE(play.session.steps(), std::uint64_t(5));
        // A tick by hand (Step) goes on from there.
        play.session.tick();
        QCOMPARE(play.output.steps.back(), 6);
        QCOMPARE(play.output.last[2], std::uint8_t(6));
        QVERIFY(play.told.empty());
    }

    void whatComesDuringAReplayWaitsForItsEnd() {
        Play play;
        play.ticks(40);
        std::vector<std::uint64_t> seen;
        play.rewind.setProgressHandler([&](std::uint64_t steps, std::uint64_t step) {
            QCOMPARE(step, std::uint64_t(39));
            seen.push_back(steps);
            // A progress bar lets events in: a key, a tick of the timer.
            if (steps == 10) {
                play.session.setInput(InputSource::Keyboard, buttonInput(2), true);
                play.timer.fire();
            }
        });
        QVERIFY(play.rewind.stepBack());
        QCOMPARE(seen.size(), std::size_t(39));
        QCOMPARE(seen.back(), std::uint64_t(39));
        const Calls calls = play.game.sinceLastInit();
        QCOMPARE(calls, (Calls{"Init(g)", "Steps(39)", "Keys(04)", "Keys(04)", "Pad(0,0000)",
                               "Pad(1,0000)"}));
        QCOMPARE(play.session.steps(), std::uint64_t(39));
    }

    void aPlaybackGoesBackWithTheGame_data() {
        QTest::addColumn<int>("back"); // ticks shown backwards; 0 for a step back
        QTest::newRow("step back") << 0;
        QTest::newRow("into a pad's press") << 8;
        QTest::newRow("to before every input") << 19;
    }
    void aPlaybackGoesBackWithTheGame() {
        QFETCH(int, back);
        Replay replay;
        replay.events = {{.kind = ReplayEventKind::Pad, .value = 0x0100, .step = 3},
                         {.kind = ReplayEventKind::Keys, .value = 0x01, .step = 8},
                         {.kind = ReplayEventKind::Pad, .value = 0x0000, .step = 15}};
        replay.endStep = 30;
        const auto playBack = [&](Play &play, ReplayPlayback &playback) {
            play.session.playBack(&playback);
            play.session.openGame("g");
        };
        Calls straight;
        {
            Play play;
            ReplayPlayback playback(replay);
            playBack(play, playback);
            play.ticks(35);
            QVERIFY(!play.session.playingBack());
            straight = play.game.sinceLastInit();
        }
        Play play;
        ReplayPlayback playback(replay);
        playBack(play, playback);
        play.ticks(20);
        if (back == 0) {
            QVERIFY(play.rewind.stepBack());
        } else {
            play.rewind.startRewind();
            for (int i = 0; i < back; ++i)
                play.showTimer.fire();
            play.rewind.endRewind();
        }
        QCOMPARE(play.session.steps(), std::uint64_t(back == 0 ? 19 : 20 - back));
        QVERIFY(play.session.playingBack());
        // What the playback holds is what it held then.
        QCOMPARE(play.session.heldBy(InputSource::Replay, padInput(0, 7)),
                 play.session.steps() >= 3 && play.session.steps() < 15);
        play.ticks(35 - int(play.session.steps()));
        QVERIFY(!play.session.playingBack());
        // The library saw the playback as if played straight, from the new Init on.
        QCOMPARE(play.game.sinceLastInit(), straight);
        QVERIFY(play.told.empty());
    }

    // Pause (or go on) chosen while the rewind holds the game still is what follows it.
    void aReplayStoppedStandsAtTheStepItReached() {
        Play play;
        // A key change at every step: the replay asks for one tick at a time.
        for (int i = 0; i < 12; ++i) {
            play.session.setInput(InputSource::Keyboard, buttonInput(0), i % 2 == 0);
            play.ticks(1);
        }
        const ShownPicture at4 = play.rewind.pictures().at(3);
        QCOMPARE(at4.step, std::uint64_t(4));
        play.rewind.setProgressHandler([&](std::uint64_t steps, std::uint64_t) {
            QVERIFY(play.rewind.goingBack());
            if (steps == 4)
                play.rewind.stopGoingBack();
        });
        QVERIFY(play.rewind.stepBack());
        QVERIFY(!play.rewind.goingBack());
        // As if step 4 had been the one to go back to: its time, its picture, its past.
        QCOMPARE(play.session.steps(), std::uint64_t(4));
        QCOMPARE(play.game.stepsSinceInit(), std::uint64_t(4));
        QCOMPARE(play.session.gameTime(), at4.gameTime);
        QCOMPARE(play.output.last, at4.picture);
        QCOMPARE(play.rewind.pictures().size(), std::size_t(4));
        QVERIFY(play.timer.isActive());
        QVERIFY(play.told.empty());
        // A stop outside a replay is nothing; the next going back is whole.
        play.rewind.stopGoingBack();
        play.ticks(2);
        play.rewind.setProgressHandler({});
        QVERIFY(play.rewind.stepBack());
        QCOMPARE(play.session.steps(), std::uint64_t(5));
        QVERIFY(play.told.empty());
    }

    void aRewindGoesBackToTheOldestPictureKeptAndNoFurther() {
        Play play;
        play.ticks(5);
        play.rewind.startRewind();
        QVERIFY(!play.rewind.atOldest());
        for (int i = 0; i < 4; ++i)
            play.showTimer.fire();
        QVERIFY(play.rewind.atOldest());
        QVERIFY(!play.showTimer.isActive());
        const std::size_t shown = play.output.steps.size();
        play.showTimer.fire();
        QCOMPARE(play.output.steps.size(), shown);
        play.rewind.endRewind();
        QVERIFY(!play.rewind.atOldest());
        QCOMPARE(play.session.steps(), std::uint64_t(1));
    }

    // A hosted tick still on the worker when the rewind begins counts, but its picture never
    // reaches an output (the screen, the device, a GIF); the rewind goes back from the picture
    // shown when it began.
    void aTickUnderWayWhenARewindBeginsShowsNothing() {
        struct HostedTinyGame : TinyGame {
            bool hosted() const override { return true; }
        } game;
        struct HandWorker : TickWorker {
            std::function<void()> work, done;
            void run(std::function<void()> w, std::function<void()> d) override {
                work = std::move(w);
                done = std::move(d);
            }
            void finish() override {
                if (auto w = std::exchange(work, {}))
                    w();
                if (auto d = std::exchange(done, {}))
                    d();
            }
        } worker;
        FakeStepTimer timer;
        FakeStepTimer showTimer;
        RunSession session{game, timer};
        session.setTickWorker(&worker);
        RewindControl rewind{session, showTimer};
        session.addListener(rewind);
        StepOutput output;
        session.addOutput(output);
        session.initGame("g");
        worker.finish(); // a hosted Init runs on the worker too
        for (int i = 0; i < 11; ++i) {
            timer.fire();
            worker.finish();
        }
        output.steps.clear();
        timer.fire(); // step 12, with a picture of its own
        QVERIFY(session.tickUnderWay());
        rewind.startRewind();
        QVERIFY(rewind.rewinding());
        worker.finish();
        QCOMPARE(session.steps(), std::uint64_t(12));
        QVERIFY(output.steps.empty());
        showTimer.fire();
        showTimer.fire();
        QCOMPARE(output.steps, (std::vector<int>{10, 8}));
        rewind.endRewind();
        QCOMPARE(session.steps(), std::uint64_t(9));
        QCOMPARE(game.stepsSinceInit(), std::uint64_t(9));
        QCOMPARE(output.steps.back(), 8);
        // Live again: the ticks' pictures reach the outputs, once the keys held, which go to a
        // hosted library on the worker too, have gone ahead of the tick.
        timer.fire();
        while (worker.work)
            worker.finish();
        QCOMPARE(output.steps.back(), 10);
        session.end();
    }

    // The follower gets the calls of the live game in their order, the key calls at their
    // steps, the distance behind; the key calls it keeps are only those still to come.
    void theFollowerGetsTheLiveCallsADistanceBehind() {
        Play play;
        TinyGame second;
        Follower follower(play.session, second);
        follower.setDistance(std::chrono::milliseconds(100));
        play.session.addListener(follower);
        play.session.openGame("g");
        play.ticks(10);
        play.session.setPadButton(InputSource::Keyboard, 0, 7, true);
        play.ticks(20);
        play.session.setInput(InputSource::Keyboard, buttonInput(0), true);
        play.ticks(10);
        play.session.setInput(InputSource::Keyboard, buttonInput(0), false);
        play.ticks(30);
        follower.waitUntilIdle();
        // Tick n ends at 20 + 10 (n - 1) ms: the last one 100 ms back is the 60th.
        QCOMPARE(follower.target(), std::uint64_t(60));
        QCOMPARE(follower.steps(), std::uint64_t(60));
        QCOMPARE(second.sinceLastInit(), callsUpTo(play.game.sinceLastInit(), 60));
        QCOMPARE(follower.inputsWaiting(), std::size_t(0));
        // A player who holds a key: its repeats reach the library, and the follower keeps those
        // of the last 100 ms alone.
        for (int i = 0; i < 300; ++i) {
            play.session.setPadButton(InputSource::Keyboard, 0, 7, true);
            play.ticks(1);
        }
        follower.waitUntilIdle();
        QCOMPARE(follower.steps(), std::uint64_t(360));
        QVERIFY(follower.inputsWaiting() <= 11);
        QCOMPARE(second.sinceLastInit(), callsUpTo(play.game.sinceLastInit(), 360));
        QVERIFY(!follower.lost());
        // Step back stays ahead of it; a rewind past it leaves it lost until the next load.
        QVERIFY(play.rewind.stepBack());
        play.ticks(2);
        follower.waitUntilIdle();
        QVERIFY(!follower.lost());
        QCOMPARE(second.sinceLastInit(), callsUpTo(play.game.sinceLastInit(), follower.steps()));
        play.rewind.startRewind();
        for (int i = 0; i < 30; ++i)
            play.showTimer.fire();
        play.rewind.endRewind();
        QVERIFY(follower.lost());
        play.session.openGame("g");
        QVERIFY(!follower.lost());
        play.ticks(20);
        follower.waitUntilIdle();
        QCOMPARE(follower.steps(), std::uint64_t(10));
        QCOMPARE(second.calls[second.calls.size() - second.sinceLastInit().size() - 1],
                 std::string("Exit"));
        QCOMPARE(second.sinceLastInit(), callsUpTo(play.game.sinceLastInit(), 10));
        play.session.removeListener(follower);
    }

    // Going back within the time kept starts from the follower: its library takes the game on
    // from its step, and the one that ran until then follows, from its Init, in the
    // background; the library in use gets the calls of the original play, and the next going
    // back hands over again.
    void goingBackHandsTheGameOverToTheFollower() {
        TinyGame first;
        TinyGame second;
        LibrarySwitch libraries(first);
        FakeStepTimer timer;
        FakeStepTimer showTimer;
        RunSession session{libraries, timer};
        RewindControl rewind{session, showTimer};
        Follower follower(session, second);
        rewind.pictures().setKept(std::chrono::seconds(1));
        follower.setDistance(std::chrono::seconds(1));
        rewind.setFollower(&follower, &libraries);
        session.addListener(rewind);
        session.addListener(follower);
        std::vector<std::string> told;
        rewind.setInexactHandler([&](const std::string &why) { told.push_back(why); });
        session.initGame("g");
        const auto play = [&](int ticks) {
            for (int i = 0; i < ticks; ++i) {
                if (i % 7 == 0)
                    session.setPadButton(InputSource::Keyboard, 0, 7 + (i / 7) % 2, true);
                if (i % 7 == 3)
                    session.setPadButton(InputSource::Keyboard, 0, 7 + (i / 7) % 2, false);
                timer.fire();
            }
        };
        play(300);
        follower.waitUntilIdle();
        // Tick n ends at 20 + 10 (n - 1) ms: the last one a second back is the 200th.
        QCOMPARE(follower.steps(), std::uint64_t(200));
        QCOMPARE(rewind.pictures().at(0).step, std::uint64_t(200));
        const Calls original = first.sinceLastInit();
        const std::size_t firstCalls = first.calls.size();

        QVERIFY(rewind.stepBack());
        QCOMPARE(rewind.handOvers(), 1);
        QCOMPARE(&libraries.current(), static_cast<SimLibrary *>(&second));
        QCOMPARE(session.steps(), std::uint64_t(299));
        QCOMPARE(second.stepsSinceInit(), std::uint64_t(299));
        QVERIFY(told.empty());
        // The follower's library got the original calls up to step 299, then the keys held.
        Calls expected = callsUpTo(original, 299);
        expected.insert(expected.end(), {"Keys(00)", "Pad(0,0000)", "Pad(1,0000)"});
        QCOMPARE(second.sinceLastInit(), expected);
        // The library that ran until then ends its game and follows from Init.
        follower.waitUntilIdle();
        QCOMPARE(first.calls.at(firstCalls), std::string("Exit"));
        QCOMPARE(first.calls.at(firstCalls + 1), std::string("Init(g)"));
        QVERIFY(follower.caughtUp());
        QCOMPARE(first.sinceLastInit(), callsUpTo(second.sinceLastInit(), follower.steps()));

        // Live on the follower's library, and back again: the first one takes over.
        play(150);
        follower.waitUntilIdle();
        QCOMPARE(follower.steps(), rewind.pictures().at(0).step);
        const Calls live = second.sinceLastInit();
        rewind.startRewind();
        for (int i = 0; i < 40; ++i)
            showTimer.fire();
        rewind.endRewind();
        QCOMPARE(rewind.handOvers(), 2);
        QCOMPARE(&libraries.current(), static_cast<SimLibrary *>(&first));
        QCOMPARE(session.steps(), std::uint64_t(409));
        QCOMPARE(first.stepsSinceInit(), std::uint64_t(409));
        const Calls reached = first.sinceLastInit();
        QCOMPARE(Calls(reached.begin(), reached.end() - 3), callsUpTo(live, 409));
        QVERIFY(told.empty());
        session.end();
        session.removeListener(follower);
    }

    void aPauseChosenWhileRewindingHoldsAfterIt() {
        for (const bool pausedBefore : {false, true}) {
            Play play;
            play.ticks(5);
            if (pausedBefore)
                play.session.pause();
            play.rewind.startRewind();
            play.showTimer.fire();
            play.rewind.setPausedAfter(!pausedBefore);
            play.rewind.endRewind();
            QCOMPARE(play.session.paused(), !pausedBefore);
        }
    }

    void nothingToGoBackTo() {
        Play play;
        QVERIFY(!play.rewind.stepBack());
        play.ticks(1);
        QVERIFY(!play.rewind.stepBack()); // the first tick has none before it
        play.rewind.startRewind();
        QVERIFY(!play.rewind.rewinding());
        // Let go at once: no replay.
        play.ticks(3);
        const std::size_t calls = play.game.calls.size();
        play.rewind.startRewind();
        play.rewind.endRewind();
        QCOMPARE(play.game.calls.size(), calls);
        QVERIFY(play.timer.isActive());
    }

    void aLoadWhileRewindingRunsTheNewGame() {
        Play play;
        play.ticks(5);
        play.rewind.startRewind();
        play.showTimer.fire();
        play.session.reloadGame();
        QVERIFY(!play.rewind.rewinding());
        QVERIFY(!play.session.paused());
        QVERIFY(play.timer.isActive());
        QVERIFY(!play.showTimer.isActive());
        // The key's release afterwards goes back nowhere.
        const std::size_t calls = play.game.calls.size();
        play.rewind.endRewind();
        QCOMPARE(play.game.calls.size(), calls);
    }

    void aGameThatDoesNotRepeatItselfIsFoundOut() {
        Play play(false);
        play.session.setPadButton(InputSource::Keyboard, 0, 7, true);
        play.ticks(10);
        QVERIFY(play.rewind.stepBack());
        QCOMPARE(play.told.size(), std::size_t(1));
        QVERIFY2(play.told[0].find("step 2 ") != std::string::npos, play.told[0].c_str());
        QVERIFY(play.told[0].find("does not repeat itself") != std::string::npos);
        QCOMPARE(play.rewind.offReason(), play.told[0]);
        QVERIFY(!play.rewind.available());
        // The game goes on from where the replay brought it, and shows what it showed there.
        QCOMPARE(play.session.steps(), std::uint64_t(9));
        QCOMPARE(play.output.steps.back(), 8);
        QCOMPARE(play.output.last[4], std::uint8_t(2));
        // No further Exit and Init for this game.
        const std::size_t calls = play.game.calls.size();
        QVERIFY(!play.rewind.stepBack());
        play.rewind.startRewind();
        play.rewind.endRewind();
        QCOMPARE(play.game.calls.size(), calls);
        // Another load is another game: going back is on again.
        play.session.openGame("g");
        QVERIFY(play.rewind.available());
    }

    void onlyTheTimeKeptIsKept() {
        PictureHistory history;
        for (int t = 0; t < 7000; ++t)
            history.add({std::uint64_t(t + 1), 0, std::chrono::milliseconds(10 * t), {}});
        QCOMPARE(history.at(history.size() - 1).gameTime - history.at(1).gameTime,
                 std::chrono::milliseconds(59990));
        QCOMPARE(history.at(history.size() - 1).gameTime - history.at(0).gameTime,
                 std::chrono::milliseconds(60000));
        // At the shortest pace, 60 s of pictures stays below 5 MB.
        QVERIFY(history.bytes() < 5u * 1024 * 1024);
        history.setKept(std::chrono::seconds(120));
        for (int t = 7000; t < 20000; ++t)
            history.add({std::uint64_t(t + 1), 0, std::chrono::milliseconds(10 * t), {}});
        QCOMPARE(history.size(), std::size_t(12001));
    }

    void aRecordingStaysValidAcrossARewind_data() {
        QTest::addColumn<int>("back");
        // A step back is still in the writer's hands; a long rewind cuts the file itself.
        QTest::newRow("step back") << 0;
        QTest::newRow("long rewind") << 900;
    }
    void aRecordingStaysValidAcrossARewind() {
        QFETCH(int, back);
        TempFolder folder;
        const std::string gamePath = folder.write("g.gtbin", std::vector<std::uint8_t>{1, 2});
        const std::string file = folder / "r.gtreplay";
        {
            TinyGame game;
            FakeStepTimer timer, showTimer;
            RunSession session(game, timer);
            RewindControl rewind(session, showTimer);
            InputRecorder recorder;
            session.addListener(rewind);
            session.addListener(recorder);
            Expected<NewFile, QString> created =
                createNamedOutput(QString::fromStdString(file), kRecordingOutput);
            QVERIFY(created.ok());
            recorder.arm(std::move(*created));
            session.initGame(gamePath);
            for (int t = 0; t < 1000; ++t) {
                if (t % 50 == 0)
                    session.setPadButton(InputSource::Keyboard, 0, 7, t % 100 == 0);
                timer.fire();
            }
            if (back == 0) {
                QVERIFY(rewind.stepBack());
            } else {
                rewind.startRewind();
                for (int i = 0; i < back; ++i)
                    showTimer.fire();
                rewind.endRewind();
            }
            session.setPadButton(InputSource::Keyboard, 0, 6, true);
            for (int t = 0; t < 20; ++t)
                timer.fire();
            QVERIFY(recorder.stop(session.steps()).ok());
            session.removeListener(recorder);
            session.end();
        }
        const std::string text = fileText(file);
        const Expected<Replay, ReplayError> replay = parseReplay(text);
        QVERIFY2(replay.ok(), replay ? "" : replay.error().text().c_str());
        const std::uint64_t target = std::uint64_t(1000 - std::max(1, back));
        QVERIFY(text.find("# rewound: the library started again and was brought back to step " +
                          std::to_string(target) + "\n") != std::string::npos);
        QCOMPARE(replay->endStep, target + 20);
        // Played back, the game shows every picture the file says, the later ones included.
        TinyGame game;
        FakeStepTimer timer;
        RunSession session(game, timer);
        ReplayPlayback playback(*replay);
        session.playBack(&playback);
        StepOutput output;
        session.addOutput(output);
        std::vector<std::uint64_t> shown;
        class Checksums : public SessionEvents {
          public:
            explicit Checksums(std::vector<std::uint64_t> &to) : to_(to) {}
            void pictureFetched(std::uint64_t, const Picture &picture) override {
                to_.push_back(pictureChecksum(picture));
            }

          private:
            std::vector<std::uint64_t> &to_;
        } checksums(shown);
        session.addListener(checksums);
        session.initGame(gamePath);
        while (session.steps() < replay->endStep)
            timer.fire();
        std::vector<std::uint64_t> recorded;
        for (const ReplayEvent &event : replay->events)
            if (event.kind == ReplayEventKind::Picture)
                recorded.push_back(event.checksum);
        QCOMPARE(shown, recorded);
        session.end();
    }
};

QTEST_GUILESS_MAIN(RewindTest)
#include "rewind_test.moc"
