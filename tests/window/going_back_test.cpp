// SPDX-License-Identifier: MIT
// What comes while going back replays the game: Cancel on the bar stops the replay at the step it
// reached and the game goes on from there; Quit and the close box abandon it and end the library;
// Open stops it and comes once it has returned. The bar blocks no window.
#include "tests/support/simulator_fixture.h"

#include <QAction>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

// The bar's own key for a command: the window's shortcuts do not reach it while it has the
// keyboard.
QAction *barKey(QProgressDialog &bar, const QKeySequence &key) {
    for (QAction *action : bar.actions())
        if (action->shortcut() == key)
            return action;
    return nullptr;
}

} // namespace

class GoingBackTest : public QObject {
    Q_OBJECT

  private slots:
    void commandsDuringTheReplay_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("ends");  // the run ends, the library with it
        QTest::addColumn<bool>("opens"); // the Open dialog comes after the replay
        QTest::newRow("Cancel") << "cancel" << false << false;
        QTest::newRow("the bar's Escape") << "escape" << false << false;
        QTest::newRow("File/Quit") << "quit" << true << false;
        QTest::newRow("Ctrl+Q on the bar") << "bar quit" << true << false;
        QTest::newRow("the close box") << "close" << true << false;
        QTest::newRow("File/Open") << "open" << false << true;
        QTest::newRow("Ctrl+O on the bar") << "bar open" << false << true;
    }
    void commandsDuringTheReplay() {
        QFETCH(QString, command);
        QFETCH(bool, ends);
        QFETCH(bool, opens);
        SimulatorFixture f;
        f.dialog.answers = {QStringLiteral("other.gtbin")};
        Simulator &w = f.started();
        w.setPaused(true);
        // A key change at every step: the replay asks for one tick at a time.
        for (int i = 0; i < 12; ++i) {
            f.session.setInput(InputSource::Keyboard, buttonInput(0), i % 2 == 0);
            w.stepTick();
        }
        QCOMPARE(f.session.steps(), std::uint64_t(12));
        f.fakeSim.calls.clear();

        const std::map<QString, std::function<void(QProgressDialog &)>> commands{
            {"cancel", [](QProgressDialog &bar) { bar.findChild<QPushButton *>()->click(); }},
            {"escape", [](QProgressDialog &bar) { QTest::keyClick(&bar, Qt::Key_Escape); }},
            {"quit", [&](QProgressDialog &) { w.menuAction("MenuFQ")->trigger(); }},
            {"bar quit",
             [](QProgressDialog &bar) {
                 barKey(bar, QKeySequence(Qt::CTRL | Qt::Key_Q))->trigger();
             }},
            {"close", [&](QProgressDialog &) { w.close(); }},
            {"open", [&](QProgressDialog &) { w.menuAction("MenuFO")->trigger(); }},
            {"bar open",
             [](QProgressDialog &bar) {
                 barKey(bar, QKeySequence(QKeySequence::Open))->trigger();
             }},
        };
        // Inside the replay's third step.
        int steps = 0;
        bool inReplay = false;
        f.fakeSim.duringCall = [&](const std::string &call) {
            if (call.rfind("Init(", 0) == 0)
                inReplay = f.session.replaying();
            if (!inReplay || call.rfind("Step(", 0) != 0 || ++steps != 3)
                return;
            auto *bar = w.findChild<QProgressDialog *>();
            QVERIFY(bar);
            // A modal bar would swallow the window's close box and its menus' keys.
            QCOMPARE(bar->windowModality(), Qt::NonModal);
            QVERIFY(barKey(*bar, QKeySequence(Qt::CTRL | Qt::Key_Q)));
            QVERIFY(barKey(*bar, QKeySequence(QKeySequence::Open)));
            commands.at(command)(*bar);
        };
        w.menuAction("MenuGB")->trigger(); // Step back: to step 11
        f.fakeSim.duringCall = {};
        QCOMPARE(f.fakeSim.count("Step("), 3);
        QVERIFY(!f.session.replaying());
        QCOMPARE(f.session.ended(), ends);
        QCOMPARE(f.fakeSim.calls.front(), std::string("Exit(7)"));
        QCOMPARE(f.fakeSim.calls[1], std::string("Init(game.gtbin)"));
        if (ends) {
            // Abandoned: the library is ended as on Quit, and nothing follows.
            QCOMPARE(f.fakeSim.callsWithoutTicks().back(), std::string("Exit(8)"));
            return;
        }
        // The run stands at the step reached, paused as before, and its past is cut there.
        QCOMPARE(f.session.steps(), std::uint64_t(3));
        QCOMPARE(w.rewind().pictures().at(w.rewind().pictures().size() - 1).step, std::uint64_t(3));
        QCOMPARE(f.dialog.shown, 0);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(f.dialog.shown, opens ? 1 : 0);
        if (opens) {
            QCOMPARE(*f.session.gamePath(), std::string("other.gtbin"));
            return;
        }
        QVERIFY(f.session.paused());
        QVERIFY(w.rewind().available());
        w.stepTick();
        QCOMPARE(f.session.steps(), std::uint64_t(4));
        // Going back again is whole and exact.
        w.menuAction("MenuGB")->trigger();
        QCOMPARE(f.session.steps(), std::uint64_t(3));
        QVERIFY(w.rewind().available());
    }

    // Given a second instance, the program's going back starts from it and the instances change
    // places; the window's commands are those of any going back.
    void goingBackStartsFromTheFollower() {
        // It outlives the program, which may end with it as the run's library.
        FakeSimLibrary second;
        SimulatorFixture f;
        f.program->rewind().pictures().setKept(std::chrono::seconds(1));
        f.program->follow(second);
        Simulator &w = f.started();
        w.setPaused(true);
        // 20 ms a tick: the follower stands 50 ticks behind.
        for (int i = 0; i < 150; ++i)
            w.stepTick();
        f.program->follower()->waitUntilIdle();
        QCOMPARE(f.program->follower()->steps(), std::uint64_t(100));
        QCOMPARE(second.count("Init(game.gtbin)"), 1);
        f.fakeSim.calls.clear();
        w.menuAction("MenuGB")->trigger();
        QCOMPARE(w.rewind().handOvers(), 1);
        QCOMPARE(f.session.steps(), std::uint64_t(149));
        QCOMPARE(second.count("Step("), 149);
        f.program->follower()->waitUntilIdle();
        // The first instance ended its game and follows from its Init.
        QCOMPARE(f.fakeSim.calls.at(0), std::string("Exit(7)"));
        QCOMPARE(f.fakeSim.calls.at(1), std::string("Init(game.gtbin)"));
        QCOMPARE(f.fakeSim.count("Step("), 100);
        QVERIFY(w.rewind().available());
        w.close();
        QVERIFY(second.callsWithoutTicks().back().rfind("Exit(", 0) == 0);
    }
};

QTEST_MAIN(GoingBackTest)
#include "going_back_test.moc"
