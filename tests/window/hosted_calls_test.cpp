// SPDX-License-Identifier: MIT
// The window over a library in its host: every load reaches the window when it completes,
// also one that waited for the host to start, and the Init and Exit that go to the tick worker
// leave the window alive, with their keys kept for after them (each key call away in its turn)
// and the title saying what the library does; Open, Reload and Quit keep their order.
#include "frontend/record/new_file.h"
#include "tests/support/hand_tick_worker.h"
#include "tests/support/simulator_fixture.h"
#include "tests/support/temp_folder.h"

#include <QKeyEvent>
#include <QTest>

namespace {

const QString kTitle = QStringLiteral("GLOWtile-Simulator");
const QString kEnding = QStringLiteral(" – ending the game…");
const QString kStarting = QStringLiteral(" – starting the game…");

// A hosted library whose calls away wait for the test.
struct HostedFixture {
    HandTickWorker worker;
    SimulatorFixture f{parts()};
    Simulator &w = *f.window;

    HostedFixture() {
        f.fakeSim.hostedTick = [this](std::uint32_t handle, int, SimTickResult &result) {
            f.fakeSim.calls.push_back("Tick(" + std::to_string(handle) + ")");
            result.interval = 20;
            result.steps = 1;
        };
    }
    ProgramParts parts() {
        ProgramParts given;
        given.tickWorker = &worker;
        return given;
    }
    void key(int key, QEvent::Type type) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(QChar(key)));
        QApplication::sendEvent(&w, &event);
    }
    QStringList calls() const { return toList(f.fakeSim.callsWithoutTicks()); }
};

} // namespace

class HostedCallsTest : public QObject {
    Q_OBJECT
  private slots:
    // The host still starts when the command line's game is loaded: once it is there and the
    // Init has returned, the title names the game (and the recording of its inputs), the file
    // is watched and the game is among the recent ones.
    void aLoadThatCompletesLaterReachesTheWindow() {
        TempFolder dir;
        const std::string game = dir.write("pong.gtbin", std::string("a game"));
        ProgramParts parts;
        parts.reloadOnChange = true;
        SimulatorFixture f(parts);
        Expected<NewFile, std::error_code> file = NewFile::create(dir / "pong.gtreplay");
        QVERIFY(file);
        f.program->recordInputsFromStart(std::move(*file));
        f.session.setLibraryStarting();
        f.program->start(game);
        QCOMPARE(f.window->windowTitle(), kTitle);
        QVERIFY(f.program->fileWatcher().path().isEmpty());

        f.session.takeStartedLibrary();
        QCOMPARE(toList(f.fakeSim.callsWithoutTicks()),
                 QStringList{QString::fromStdString("Init(" + game + ")")});
        QCOMPARE(f.window->windowTitle(),
                 QStringLiteral("pong.gtbin – GLOWtile-Simulator – recording inputs"));
        QCOMPARE(f.program->fileWatcher().path(), QString::fromStdString(game));
        QCOMPARE(f.window->recentGames().entries(), QStringList{QString::fromStdString(game)});
    }

    // The start-up's Init away: the window is on screen and takes keys meanwhile, which reach
    // the game after the Init, in order, each once; the title says what the library does.
    void keysDuringAHostedInitComeAfterIt() {
        HostedFixture h;
        h.f.program->start("game.gtbin");
        QVERIFY(h.worker.busy());
        QVERIFY(h.w.isVisible());
        QVERIFY(h.calls().isEmpty()); // this thread came back before the Init ran
        QCOMPARE(h.w.windowTitle(), kTitle + kStarting);
        h.key(Qt::Key_1, QEvent::KeyPress);
        QVERIFY(h.f.session.held(buttonInput(0))); // its indicator shows it at once
        h.key(Qt::Key_1, QEvent::KeyRelease);
        h.key(Qt::Key_2, QEvent::KeyPress);
        QVERIFY(h.calls().isEmpty());

        h.worker.complete();
        // Each key goes to the worker in its turn, the title naming only the game meanwhile.
        QCOMPARE(h.calls(), QStringList{"Init(game.gtbin)"});
        QVERIFY(h.worker.busy());
        QCOMPARE(h.w.windowTitle(), QStringLiteral("game.gtbin – ") + kTitle);
        while (h.worker.busy())
            h.worker.complete();
        QCOMPARE(h.calls(), (QStringList{"Init(game.gtbin)", "SetKeyState(7,1)", "SetKeyState(7,0)",
                                         "SetKeyState(7,2)"}));
        QCOMPARE(h.w.windowTitle(), QStringLiteral("game.gtbin – ") + kTitle);
    }

    // Help/Info: the box comes once the host has answered, the title saying so meanwhile.
    void helpInfoWaitsForTheHostsAnswer() {
        HostedFixture h;
        h.f.program->start("game.gtbin");
        h.worker.complete();
        h.w.showInfo();
        QCOMPARE(
            h.w.windowTitle(),
            QStringLiteral("game.gtbin – GLOWtile-Simulator – asking the library for its info…"));
        QCOMPARE(h.f.infoBox.shown, 0);
        h.worker.complete();
        QCOMPARE(h.f.infoBox.shown, 1);
        QVERIFY(h.f.infoBox.text.contains(QStringLiteral("Fake library")));
        QCOMPARE(h.w.windowTitle(), QStringLiteral("game.gtbin – ") + kTitle);
    }

    // Open and Reload: the old game's Exit returns before the new Init begins, the title
    // following each; Quit: the device closes first, the window stays until the Exit has
    // returned, then closes; a Quit during a load's Init waits for it, then ends the game.
    void openReloadAndQuitKeepTheirOrder_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("titles"); // after the command, then after each call
        QTest::addColumn<QStringList>("calls");
        const QString game = QStringLiteral("game.gtbin – ") + kTitle;
        QTest::newRow("File/Open")
            << "open"
            << QStringList{game + kEnding, game + kStarting, QStringLiteral("b.gtbin – ") + kTitle}
            << QStringList{"Exit(7)", "Init(b.gtbin)"};
        QTest::newRow("Game/Reload")
            << "reload" << QStringList{game + kEnding, game + kStarting, game}
            << QStringList{"Exit(7)", "Init(game.gtbin)"};
        QTest::newRow("File/Quit")
            << "quit" << QStringList{game + kEnding} << QStringList{"CloseHandle(42)", "Exit(7)"};
        QTest::newRow("File/Quit during a reload's Init")
            << "reload, quit" << QStringList{game + kEnding, game + kStarting, game + kEnding}
            << QStringList{"Exit(7)", "Init(game.gtbin)", "CloseHandle(42)", "Exit(8)"};
    }
    void openReloadAndQuitKeepTheirOrder() {
        QFETCH(QString, command);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, calls);
        HostedFixture h;
        h.f.program->start("game.gtbin");
        h.worker.complete();
        h.w.toggleDeviceOutput();
        h.f.deviceOutput.waitUntilIdle();
        h.f.fakeSim.calls.clear();

        QStringList shown;
        if (command == QStringLiteral("open")) {
            h.f.dialog.answers = {QStringLiteral("b.gtbin")};
            h.w.openGame();
        } else if (command.startsWith(QStringLiteral("reload"))) {
            h.w.reloadGame();
        }
        const bool quit = command.endsWith(QStringLiteral("quit"));
        if (command == QStringLiteral("quit"))
            h.w.quit();
        shown << h.w.windowTitle();
        while (h.worker.busy()) {
            h.worker.complete();
            if (command == QStringLiteral("reload, quit") && shown.size() == 1)
                h.w.quit(); // during the Init
            QCoreApplication::sendPostedEvents();
            if (h.w.isVisible())
                shown << h.w.windowTitle();
            QCOMPARE(h.w.isVisible(), !quit || h.worker.busy());
        }
        QCOMPARE(shown, titles);
        QCOMPARE(h.calls(), calls);
        QVERIFY(!h.f.fakeSim.nested);
        QCOMPARE(h.w.isVisible(), !quit);
    }
};

QTEST_MAIN(HostedCallsTest)
#include "hosted_calls_test.moc"
