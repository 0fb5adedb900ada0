// SPDX-License-Identifier: MIT
// The Simulator window's life over its run session: start-up, Open, ticks, device output, Info
// box and closing, each checked as the sequence of calls made into the library and the device.
#include "frontend/replay/replay_loading.h"
#include "tests/support/simulator_fixture.h"
#include "tests/support/temp_folder.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <QWindow>

#include <thread>

using Calls = std::vector<std::string>;

class SimulatorTest : public QObject {
    Q_OBJECT
  private slots:
    void startupWithPathLoadsIt() {
        SimulatorFixture f;
        f.program->start(" \"my game.gtbin\" --fast");
        QCOMPARE(toList(f.fakeSim.callsWithoutTicks()), QStringList{"Init(my game.gtbin)"});
        QCOMPARE(f.dialog.shown, 0);
        QCOMPARE(f.dialog.initialDirectory(), QStringLiteral("my game.gtbin"));
        QCOMPARE(f.session.simHandle(), 7u);
        QCOMPARE(f.deviceOutput.handle(), kInvalidDeviceHandle);
        QVERIFY(f.window->isVisible());
        QVERIFY(f.stepTimer.isActive());
        QCOMPARE(f.stepTimer.interval(), 20);
    }

    // A playback's game goes to the library by its path, whatever the path holds, and wins over
    // the command line's; it is never read again as argument text.
    void aPlaybacksGameIsLoadedByItsPath() {
        SimulatorFixture f;
        LoadedReplay loaded;
        loaded.gamePath = "/games/my\"games\" two/pong.gtbin";
        f.program->playBack(loaded);
        f.program->start("other.gtbin");
        QCOMPARE(toList(f.fakeSim.callsWithoutTicks()),
                 QStringList{"Init(/games/my\"games\" two/pong.gtbin)"});
    }

    void startupWithSpacesOnlyPassesEmptyPath() {
        SimulatorFixture f;
        f.program->start("   ");
        QCOMPARE(toList(f.fakeSim.callsWithoutTicks()), QStringList{"Init()"});
        QCOMPARE(f.dialog.shown, 0);
    }

    void emptyCommandLineAsksAndACancelLeavesNoGame() {
        SimulatorFixture f;
        f.dialog.answers = {QString(), QStringLiteral("/games/b.gtbin")};
        f.program->start("");
        QCOMPARE(f.dialog.shown, 1);
        QCOMPARE(f.dialog.initialDirectoryWhenShown, QDir::currentPath());
        QCOMPARE(f.dialog.initialDirectory(), QString());
        QVERIFY(f.fakeSim.callsWithoutTicks().empty());
        QCOMPARE(f.session.simHandle(), 0u);

        f.window->openGame();
        QCOMPARE(toList(f.fakeSim.callsWithoutTicks()),
                 (QStringList{"Exit(0)", "Init(/games/b.gtbin)"}));
        QCOMPARE(f.session.simHandle(), 7u);
    }

    void openReplacesTheGameAndResetsTheInterval() {
        SimulatorFixture f;
        Simulator &w = f.started();
        f.fakeSim.stepResults = {300};
        f.session.tick();
        QCOMPARE(f.stepTimer.interval(), 300);
        f.fakeSim.calls.clear();

        f.dialog.answers = {QStringLiteral("/games/second.gtbin")};
        w.openGame();
        QCOMPARE(f.dialog.fileNameWhenShown, QString());
        QCOMPARE(toList(f.fakeSim.calls), (QStringList{"Exit(7)", "Init(/games/second.gtbin)"}));
        QCOMPARE(f.session.simHandle(), 8u);
        QCOMPARE(f.dialog.initialDirectory(), QStringLiteral("/games/second.gtbin"));
        QCOMPARE(f.stepTimer.interval(), 20);
    }

    void cancelledOpenChangesNothingButTheInitialDirectory() {
        SimulatorFixture f;
        Simulator &w = f.started();
        f.fakeSim.stepResults = {300};
        f.session.tick();
        f.fakeSim.calls.clear();

        f.dialog.answers = {QString()};
        w.openGame();
        QVERIFY(f.fakeSim.calls.empty());
        QCOMPARE(f.session.simHandle(), 7u);
        QCOMPARE(f.stepTimer.interval(), 300);
        QCOMPARE(f.dialog.initialDirectory(), QString());
    }

    void openRestoresTheCurrentDirectory_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("chosen") << QStringLiteral("/games/a.gtbin");
        QTest::newRow("cancelled") << QString();
    }
    void openRestoresTheCurrentDirectory() {
        QFETCH(QString, answer);
        const TempFolder elsewhere;
        const QString before = QDir::currentPath();
        SimulatorFixture f;
        Simulator &w = f.started();
        f.dialog.answers = {answer};
        f.dialog.whileOpen = [&] {
            QVERIFY(QDir::setCurrent(QString::fromStdString(elsewhere.path())));
        };
        w.openGame();
        QCOMPARE(QDir::currentPath(), before);
    }

    void tickShowsTheLastPictureAndSendsEveryOne() {
        SimulatorFixture f;
        Simulator &w = f.started();
        w.toggleDeviceOutput(); // output on
        f.deviceOutput.waitUntilIdle();
        f.fakeSim.calls.clear();
        f.fakeSim.stepResults = {0, 0, 0, 25};
        Picture last = pictureOf(0);
        last[0] = 15;
        last[519] = 200;
        // Step 1: a picture; step 2: none; step 3: a "negative" result; step 4: none.
        f.fakeSim.pictureResults = {1, 0, 0xFFFF, 0};
        f.fakeSim.pictures = {pictureOf(3), last};
        f.session.tick();

        QCOMPARE(toList(f.fakeSim.calls),
                 (QStringList{"Step(7)", "GetPicture(7)", "Ioctl(42,2228288,260,0)",
                              "Ioctl(42,2228352,0,0)", "Step(7)", "GetPicture(7)", "Step(7)",
                              "GetPicture(7)", "Ioctl(42,2228288,260,0)", "Ioctl(42,2228352,0,0)",
                              "Step(7)", "GetPicture(7)"}));
        QCOMPARE(f.stepTimer.interval(), 25);
        QCOMPARE(int(w.panel().ledRed[0]), 226);
        QCOMPARE(int(w.panel().ledRed[1]), 31);
        QCOMPARE(int(w.panel().ledRed[519]), 255);
        QCOMPARE(f.device.frames.size(), std::size_t(2));
        QCOMPARE(int(f.device.frames[0][0]), 0x33);
        QCOMPARE(int(f.device.frames[1][259]), 0x08); // LEDs 518 (0) and 519 (200: low bits 8)
    }

    void noPictureChangesNoLedAndSendsNothing() {
        SimulatorFixture f;
        Simulator &w = f.started();
        w.toggleDeviceOutput();
        f.fakeSim.calls.clear();
        f.fakeSim.stepResults.assign(30, 0);
        f.session.tick();
        QCOMPARE(f.fakeSim.count("Step(7)"), 30);
        QCOMPARE(f.fakeSim.count("GetPicture(7)"), 30);
        QCOMPARE(f.fakeSim.count("Ioctl"), 0);
        QCOMPARE(f.stepTimer.interval(), 10);
        QCOMPARE(w.panel().ledRed, PanelState{}.ledRed);
    }

    void ticksRunWithHandleZeroBeforeAnyGame() {
        SimulatorFixture f;
        f.dialog.answers = {QString()};
        f.program->start("");
        f.fakeSim.calls.clear();
        f.fakeSim.stepResults = {5};
        f.session.tick();
        QCOMPARE(toList(f.fakeSim.calls), (QStringList{"Step(0)", "GetPicture(0)"}));
        QCOMPARE(f.stepTimer.interval(), 10);
    }

    void outputToggleStates() {
        SimulatorFixture f;
        Simulator &w = f.started();
        QAction *item = w.menuAction("MenuOA");
        QVERIFY(item && item->isCheckable() && !item->isChecked());

        f.device.openSucceeds = false;
        item->trigger(); // on, but the open fails
        f.deviceOutput.waitUntilIdle();
        QVERIFY(item->isChecked());
        QCOMPARE(f.deviceOutput.handle(), kInvalidDeviceHandle);
        item->trigger(); // off: nothing to close
        f.deviceOutput.waitUntilIdle();
        QVERIFY(!item->isChecked());
        f.device.openSucceeds = true;
        item->trigger(); // on again: a new try
        f.deviceOutput.waitUntilIdle();
        QVERIFY(item->isChecked());
        QCOMPARE(f.deviceOutput.handle(), 42);
        QCOMPARE(toList(f.device.log()),
                 (QStringList{"CreateFile(\\\\.\\GtUsb0)", "CreateFile(\\\\.\\GtUsb0)"}));
    }

    // The state in words beside the check mark, as the menu shows it and after a tick.
    void outputStateInWords() {
        SimulatorFixture f;
        Simulator &w = f.started();
        QAction *state = w.menuAction("MenuOS");
        QVERIFY(state && !state->isEnabled() && !state->isCheckable());
        QCOMPARE(state->text(), QStringLiteral("Off"));
        // The device is opened apart from the click: the text the menu shows next, once the
        // output's worker has opened it or failed.
        QMenu *menu = qobject_cast<QMenu *>(state->parent());
        const auto shownNext = [&] {
            f.deviceOutput.waitUntilIdle();
            Q_EMIT menu->aboutToShow();
            return state->text();
        };

        f.device.openSucceeds = false;
        f.device.error = "no device at /run/x";
        w.toggleDeviceOutput();
        QCOMPARE(state->text(), QStringLiteral("Waiting for the device"));
        QCOMPARE(shownNext(), QStringLiteral("Waiting for the device: no device at /run/x"));
        QVERIFY(w.menuAction("MenuOA")->isChecked()); // the mark still follows the clicks

        f.device.openSucceeds = true;
        w.toggleDeviceOutput();
        QCOMPARE(state->text(), QStringLiteral("Off"));
        w.toggleDeviceOutput();
        QCOMPARE(shownNext(), QStringLiteral("Sending"));

        // The device may come or go with no click (the output's own retries): the text is
        // refreshed when the menu is about to show, and after every tick.
        state->setText(QStringLiteral("stale"));
        Q_EMIT menu->aboutToShow();
        QCOMPARE(state->text(), QStringLiteral("Sending"));
        state->setText(QStringLiteral("stale"));
        f.session.tick();
        QCOMPARE(state->text(), QStringLiteral("Sending"));
    }

    // A library whose host fails mid-game: one message once the tick is over, the game stands
    // still with its window and output, and File/Open brings a fresh one.
    // A library that waits for the user in a window of its own: the title says so while the call
    // runs, whether its word comes on this thread (an Init) or from the tick worker's, and no
    // longer once it is gone.
    void theTitleSaysWhileTheLibraryWaitsInItsOwnWindow() {
        SimulatorFixture f;
        Simulator &w = f.started();
        const QString mark = QString::fromLatin1(Simulator::kOwnWindowMark);
        QString inside;
        f.fakeSim.duringCall = [&](const std::string &call) {
            if (call.rfind("Init(", 0) != 0)
                return;
            f.fakeSim.ownWindowListener(true);
            inside = w.windowTitle();
            f.fakeSim.ownWindowListener(false);
        };
        f.session.reloadGame();
        f.fakeSim.duringCall = {};
        QCOMPARE(inside, QStringLiteral("game.gtbin – GLOWtile-Simulator – ") + mark);
        QVERIFY(!w.windowTitle().contains(mark));

        std::thread([&] { f.fakeSim.ownWindowListener(true); }).join();
        QVERIFY(!w.windowTitle().contains(mark)); // it waits for the window's own thread
        QCoreApplication::sendPostedEvents();
        QVERIFY(w.windowTitle().contains(mark));
        std::thread([&] { f.fakeSim.ownWindowListener(false); }).join();
        QCoreApplication::sendPostedEvents();
        QVERIFY(!w.windowTitle().contains(mark));
    }

    void aFailedLibraryIsToldOnceAndOpenResumes() {
        SimulatorFixture f;
        Simulator &w = f.started();
        w.toggleDeviceOutput();
        f.fakeSim.pictureResults = {1, 1};
        f.fakeSim.pictures = {pictureOf(3), pictureOf(5)};
        f.session.tick();
        f.fakeSim.faultText = "The host ended during GlowTileSimStep (it was killed).";
        f.session.tick();
        QCOMPARE(f.infoBox.warned, 0); // never inside the tick
        QTRY_COMPARE(f.infoBox.warned, 1);
        QVERIFY(f.infoBox.warning.contains(QStringLiteral("it was killed")));
        QVERIFY(w.isVisible());
        QCOMPARE(w.panel().ledRed[0], ledRed(5));
        f.deviceOutput.waitUntilIdle();
        QCOMPARE(f.deviceOutput.sentPictures(), 2u);

        f.fakeSim.calls.clear();
        f.session.tick();
        QTest::keyClick(&w, Qt::Key_1);
        w.showInfo();
        QCoreApplication::processEvents();
        QCOMPARE(f.infoBox.warned, 1);
        QVERIFY(!f.stepTimer.isActive());
        QVERIFY(f.fakeSim.calls.empty());

        f.dialog.answers = {QStringLiteral("next.gtbin")};
        w.openGame();
        QVERIFY(f.stepTimer.isActive());
        f.session.tick();
        QCOMPARE(f.fakeSim.count("Step(8)"), 1);
        QCOMPARE(f.infoBox.warned, 1);
    }

    // A library that fails on a tick before the start-up's load: the game named on the command
    // line still runs, and the failure is told, not dropped because a game came meanwhile.
    void anEarlyFaultIsToldAndTheStartUpGameRuns() {
        SimulatorFixture f;
        f.fakeSim.faultText = "The host ended during a tick (it was killed).";
        f.session.tick();
        Simulator &w = f.started("game.gtbin");
        QTRY_COMPARE(f.infoBox.warned, 1);
        QVERIFY(f.infoBox.warning.contains(QStringLiteral("before a game was loaded")));
        QVERIFY(f.infoBox.warning.contains(QStringLiteral("it was killed")));
        QVERIFY(f.stepTimer.isActive());
        f.session.tick();
        QCOMPARE(f.fakeSim.count("Step(7)"), 1);
        QVERIFY(w.isVisible());
    }

    void closingEndsDeviceThenSimulationOnce_data() {
        QTest::addColumn<bool>("viaQuit");
        QTest::newRow("File/Quit") << true;
        QTest::newRow("close box") << false;
    }
    void closingEndsDeviceThenSimulationOnce() {
        QFETCH(bool, viaQuit);
        SimulatorFixture f;
        Simulator &w = f.started();
        w.toggleDeviceOutput();
        f.deviceOutput.waitUntilIdle();
        f.fakeSim.calls.clear();
        if (viaQuit)
            w.menuAction("MenuFQ")->trigger();
        else
            w.windowHandle()->close();
        QCOMPARE(toList(f.fakeSim.callsWithoutTicks()),
                 (QStringList{"CloseHandle(42)", "Exit(7)"}));
        QVERIFY(!w.isVisible());
        QVERIFY(!f.stepTimer.isActive());
        w.close(); // a second close makes no further call
        QCOMPARE(f.fakeSim.count("Exit"), 1);
    }

    void closingWithOutputOffOnlyEndsTheSimulation() {
        SimulatorFixture f;
        Simulator &w = f.started();
        w.close();
        QCOMPARE(toList(f.fakeSim.callsWithoutTicks()), QStringList{"Exit(7)"});
    }

    void infoBoxShowsOurLinesAndTheLibraryText() {
        SimulatorFixture f;
        f.dialog.answers = {QString()};
        f.program->start(""); // no game loaded: Info still works
        f.fakeSim.infoBytes = std::string("Stand-in\nversion 2\0ignored", 26);
        f.window->menuAction("MenuHI")->trigger();
        QCOMPARE(f.fakeSim.count("Info(1024)"), 1);
        QCOMPARE(f.infoBox.shown, 1);
        QCOMPARE(f.infoBox.title, QStringLiteral("GLOWtile-Simulator"));
        const QStringList lines = f.infoBox.text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 10); // the library's own LF splits nothing here
        QCOMPARE(lines[1], QStringLiteral("version 1.0 date 2004-11-14"));
        QVERIFY(lines[4].startsWith(QString(20, QLatin1Char(' '))));
        QVERIFY(!lines[4].startsWith(QString(21, QLatin1Char(' '))));
        QCOMPARE(lines.mid(6, 3), (QStringList{"", "using", ""}));
        // Our own lines spell the program's name one way; the box's title is the caption.
        QVERIFY(lines[0].startsWith(QStringLiteral("GLOWtile Simulator")));
        for (int i : {0, 2, 3, 4, 5})
            QVERIFY2(!lines[i].contains(QStringLiteral("GLOWtile-Simulator")) &&
                         !lines[i].contains(QStringLiteral("GLOWtile simulator")),
                     qPrintable(lines[i]));
        QVERIFY(f.infoBox.text.endsWith(QStringLiteral("using\r\n\r\nStand-in\nversion 2")));
    }

    void infoTextFromOddBuffers() {
        std::array<char, 1024> zeros{};
        QVERIFY(infoText(zeros.data(), zeros.size()).endsWith(QStringLiteral("using\r\n\r\n")));

        // A buffer with no zero byte is taken whole, and nothing past it is read: the byte
        // after the buffer would show up as a 'Z'.
        std::array<char, 1025> full;
        full.fill('x');
        full[1024] = 'Z';
        const QString text = infoText(full.data(), 1024);
        QVERIFY(text.endsWith(QStringLiteral("\r\n\r\n") + QString(1024, QLatin1Char('x'))));
    }
};

QTEST_MAIN(SimulatorTest)
#include "simulator_test.moc"
