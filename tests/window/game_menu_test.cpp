// SPDX-License-Identifier: MIT
// The Game menu's reload, pause and step, checked as the calls that reach the library; reloads
// of a rewritten game file on real files.
#include "frontend/input/reserved_keys.h"
#include "frontend/settings/settings_record.h"
#include "frontend/window/menu_table.h"
#include "tests/reload/game_bytes.h"
#include "tests/support/simulator_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/timed_steps.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>

using Calls = std::vector<std::string>;
using std::chrono::milliseconds;

namespace {

constexpr int kBound = 10000; // ms; a generous bound for a busy machine

// A failed check in here returns from this helper only: the test is marked as failed but its
// caller runs on. The file is closed on return, so the bytes are written out by then.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Delivers the event straight to the widget, past Qt's shortcut handling, which QTest::keyClick
// goes through first.
void sendKey(QWidget &w, QEvent::Type type, int key) {
    QKeyEvent event(type, key, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

} // namespace

class GameMenuTest : public QObject {
    Q_OBJECT
  private slots:
    void reloadEndsTheGameAndLoadsTheSameFile() {
        SimulatorFixture f;
        Simulator &w = f.started("/games/a.gtbin");
        QAction *reload = w.menuAction("MenuGR");
        QCOMPARE(reload->shortcut(), QKeySequence(Qt::Key_F5));
        reload->trigger();
        // The old game must end before the file is loaded again, so the order of the two calls
        // matters.
        QCOMPARE(toList(f.fakeSim.callsWithoutTicks()),
                 (QStringList{"Exit(7)", "Init(/games/a.gtbin)"}));
    }

    void reloadWithoutAGameDoesNothing() {
        SimulatorFixture f;
        f.dialog.answers = {QString()};
        f.program->start("");
        f.window->menuAction("MenuGR")->trigger();
        QVERIFY(f.fakeSim.callsWithoutTicks().empty());
    }

    // Every rewrite, however it is written, gives exactly one reload once the file is whole; the
    // second shows that the file is watched again after the reload.
    void reloadsWhenTheFileIsRewritten_data() {
        QTest::addColumn<bool>("renamed");
        QTest::newRow("slow writer in place") << false;
        QTest::newRow("renamed into place") << true;
    }
    void reloadsWhenTheFileIsRewritten() {
        QFETCH(bool, renamed);
        const TempFolder dir;
        const QString game = QString::fromStdString(dir / "game.gtbin");
        writeFile(game, gameBytes(2, 4));
        SimulatorFixture f({.reloadTiming = {milliseconds(250), milliseconds(1000)}});
        Simulator &w = f.started(game.toStdString());
        QAction *onChange = w.menuAction("MenuGC");
        QVERIFY(onChange->isCheckable() && !onChange->isChecked());
        onChange->trigger();

        for (int round = 1; round <= 2; ++round) {
            // The arguments differ in each round, so the file compare at the end of a round cannot
            // pass on the bytes of the round before.
            const QByteArray bytes = gameBytes(100 * std::uint32_t(round), 50, char('a' + round));
            std::vector<std::function<void()>> steps;
            if (renamed) {
                const QString temporary = game + QStringLiteral(".tmp");
                // The new file takes over the name, so a watch tied to the old file itself would
                // miss later changes. std::filesystem::rename replaces an existing target, which
                // QFile::rename refuses to do.
                steps = {
                    [=] { writeFile(temporary, bytes); },
                    [=] { std::filesystem::rename(temporary.toStdString(), game.toStdString()); }};
            } else {
                // Pieces 60 ms apart, well within the settle time: never loaded half written.
                const qsizetype piece = bytes.size() / 6 + 1;
                // At most six pieces, as each is longer than a sixth: 100 bytes give a piece of
                // 17, so five full ones and a last one of 15.
                for (qsizetype at = 0; at < bytes.size(); at += piece)
                    steps.push_back([=, chunk = bytes.mid(at, piece)] {
                        // Only the first piece empties the file; the others append. Each step
                        // opens and closes the file anew, so each piece reaches the disk as a
                        // change of its own. The lambda holds its own copy of the chunk because it
                        // runs after the loop has moved on.
                        QFile file(game);
                        QVERIFY(file.open(at == 0 ? QIODevice::WriteOnly | QIODevice::Truncate
                                                  : QIODevice::Append));
                        file.write(chunk);
                    });
            }
            Steps writer(milliseconds(60), steps);
            // The count runs on over both rounds, so round 2 waits for 2. A reload that came too
            // early would end this wait while the file is still short, and the compare of its
            // contents below would fail.
            QTRY_COMPARE_WITH_TIMEOUT(f.fakeSim.count("Init("), round, kBound);
            QFile file(game);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), bytes);
        }
        // The whole list rules out a surplus reload that the counts alone could let through, and
        // Exit(8) ends the game that the first reload loaded.
        QCOMPARE(toList(f.fakeSim.callsWithoutTicks()),
                 (QStringList{"Exit(7)", "Init(" + game + ")", "Exit(8)", "Init(" + game + ")"}));
    }

    // Reload when the file changes is kept for the next start, which watches the first game at
    // once; the command line's --reload-on-change switches it on as a choice of its own.
    void theReloadChoiceIsKeptForTheNextStart() {
        const TempFolder dir;
        const QString file = QString::fromStdString(dir / "settings.ini");
        const std::string game = dir.write("game.gtbin", "a game");
        const QString watched = QFileInfo(QString::fromStdString(game)).absoluteFilePath();
        // One start of the program, over the settings file as the last one left it.
        struct Run {
            SettingsRecord settings;
            SimulatorFixture f;
            Run(const QString &file, bool option)
                : settings(file), f({.settings = &settings, .reloadOnChange = option}) {}
        };
        // 0: off; 1: on, and the game is watched; 2: on, yet nothing is watched.
        const auto watching = [&](Run &run) {
            run.f.started(game);
            const bool checked = run.f.window->menuAction("MenuGC")->isChecked();
            return checked && run.f.program->fileWatcher().path() == watched ? 1 : checked ? 2 : 0;
        };
        {
            Run plain(file, false);
            QCOMPARE(watching(plain), 0);
        }
        QVERIFY(!SettingsRecord(file).reloadOnChange());
        {
            Run option(file, true);
            QCOMPARE(watching(option), 1);
        }
        {
            Run kept(file, false);
            QCOMPARE(watching(kept), 1);
            kept.f.window->menuAction("MenuGC")->trigger();
            QVERIFY(!SettingsRecord(file).reloadOnChange());
        }
        Run after(file, false);
        QCOMPARE(watching(after), 0);
    }

    // The marks of what the settings keep follow the record, whoever changes it, and so do the
    // file's watch and the speed in use; the items change the record.
    void theMarksFollowTheSettingsRecord() {
        const TempFolder dir;
        const std::string game = dir.write("game.gtbin", "a game");
        SettingsRecord settings(SettingsRecord::ForThisRun{});
        SimulatorFixture f({.settings = &settings});
        Simulator &w = f.started(game);
        QAction *reloadItem = w.menuAction("MenuGC");
        const auto speedItem = [&](const char *name) {
            return w.findChild<QAction *>(QString::fromLatin1(name));
        };
        settings.saveReloadOnChange(true);
        QVERIFY(reloadItem->isChecked());
        QCOMPARE(f.program->fileWatcher().path(),
                 QFileInfo(QString::fromStdString(game)).absoluteFilePath());
        settings.saveFastForwardSpeed(16);
        QVERIFY(speedItem("MenuGWS16")->isChecked() && !speedItem("MenuGWS4")->isChecked());
        QCOMPARE(f.session.fastForwardSpeed(), 16);

        reloadItem->trigger();
        QVERIFY(!settings.reloadOnChange());
        QVERIFY(f.program->fileWatcher().path().isEmpty());
        speedItem("MenuGWS2")->trigger();
        QCOMPARE(settings.fastForwardSpeed(), 2);
        QCOMPARE(f.session.fastForwardSpeed(), 2);
        settings.saveFastForwardSpeed(8);
        QVERIFY(speedItem("MenuGWS8")->isChecked() && !speedItem("MenuGWS2")->isChecked());
    }

    // Each action held on a key has its command in the menu table, and the key map cannot take
    // its key, for the action's own reason.
    void theHeldActionsHaveOneRowEach() {
        QCOMPARE(heldActionTable().size(), qsizetype(kHeldActions.size()));
        for (const HeldActionRow &held : kHeldActions) {
            const HeldActionCommand *command = heldActionCommand(held.virtualKey);
            QVERIFY(command && command->action == held.action && command->onHold);
            QVERIFY(reservedKey(held.virtualKey));
            QCOMPARE(reservedKey(held.virtualKey)->why, held.why);
        }
        QVERIFY(!heldActionCommand(0x46)); // F
    }

    void pauseStopsTicksAndStepRunsExactlyOne() {
        SimulatorFixture f;
        Simulator &w = f.started();
        QAction *pause = w.menuAction("MenuGP");
        QAction *step = w.menuAction("MenuGS");
        QCOMPARE(pause->shortcuts(),
                 (QList<QKeySequence>{QKeySequence(Qt::Key_Pause), QKeySequence(Qt::Key_F6)}));
        QCOMPARE(step->shortcut(), QKeySequence(Qt::Key_F7));
        QVERIFY(!step->isEnabled());

        pause->trigger();
        QVERIFY(pause->isChecked() && step->isEnabled());
        QVERIFY(!f.stepTimer.isActive());
        QCOMPARE(w.windowTitle(), QStringLiteral("game.gtbin – GLOWtile-Simulator – paused"));
        f.fakeSim.calls.clear(); // a tick may have run before the pause

        f.fakeSim.stepResults = {0, 0, 35};
        f.fakeSim.pictureResults = {0, 1};
        f.fakeSim.pictures = {pictureOf(9)};
        step->trigger();
        QCOMPARE(toList(f.fakeSim.calls),
                 (QStringList{"Step(7)", "GetPicture(7)", "Step(7)", "GetPicture(7)", "Step(7)",
                              "GetPicture(7)"}));
        QCOMPARE(int(w.panel().ledRed[100]), int(ledRed(9)));
        QVERIFY(!f.stepTimer.isActive());
        QCoreApplication::processEvents();
        QCOMPARE(f.fakeSim.calls.size(), std::size_t(6));

        pause->trigger();
        QVERIFY(f.stepTimer.isActive());
        QCOMPARE(f.stepTimer.interval(), 35);
        QCOMPARE(w.windowTitle(), QStringLiteral("game.gtbin – GLOWtile-Simulator"));
        QVERIFY(!step->isEnabled());
        f.fakeSim.calls.clear();
        w.stepTick(); // not paused: nothing
        QVERIFY(f.fakeSim.calls.empty());
    }

    void keysReachTheLibraryWhilePaused() {
        SimulatorFixture f;
        Simulator &w = f.started();
        // Shortcuts work only in the active window, so without this wait F6 might not pause.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        f.fakeSim.calls.clear();
        // The shortcut takes its key: F6 pauses and reaches nobody else.
        QTest::keyClick(&w, Qt::Key_F6);
        QVERIFY(f.session.paused());
        f.fakeSim.calls.clear();
        sendKey(w, QEvent::KeyPress, Qt::Key_W);
        sendKey(w, QEvent::KeyRelease, Qt::Key_W);
        // The full list is compared, ticks included, so it also shows that no tick ran during the
        // pause. W sets one bit, 2048, on the first pad, and its release sends 0.
        QCOMPARE(toList(f.fakeSim.calls),
                 (QStringList{"SetSnesKeyState(7,0,2048)", "SetSnesKeyState(7,0,0)"}));
        QVERIFY(f.session.paused());
    }

    void fastForwardByTabOrItemAndItsSpeeds() {
        SimulatorFixture f;
        Simulator &w = f.started();
        QAction *item = w.menuAction("MenuGW");
        QVERIFY(w.findChild<QAction *>(QStringLiteral("MenuGWS4"))->isChecked());
        sendKey(w, QEvent::KeyPress, Qt::Key_Tab);
        QVERIFY(f.session.fastForward());
        QCOMPARE(w.windowTitle(),
                 QStringLiteral("game.gtbin – GLOWtile-Simulator – fast forward 4×"));
        sendKey(w, QEvent::KeyRelease, Qt::Key_Tab);
        QVERIFY(!f.session.fastForward());
        QCOMPARE(w.windowTitle(), QStringLiteral("game.gtbin – GLOWtile-Simulator"));
        item->trigger();
        w.findChild<QAction *>(QStringLiteral("MenuGWS0"))->trigger();
        QCOMPARE(f.session.fastForwardSpeed(), 0);
        QCOMPARE(
            w.windowTitle(),
            QStringLiteral("game.gtbin – GLOWtile-Simulator – fast forward, as fast as it goes"));
        sendKey(w, QEvent::KeyRelease, Qt::Key_Tab); // the item holds it on
        QVERIFY(f.session.fastForward());
        item->trigger();
        QVERIFY(!f.session.fastForward());
        // Neither is any business of the library's.
        QVERIFY(f.fakeSim.callsWithoutTicks().empty());
    }

    // The speed chosen is kept for the next start; the settings file may keep any time of
    // pictures from a second on, and 0 or less is the default of 60 s.
    void theSpeedAndTheTimeKeptComeFromTheSettings() {
        TempFolder dir;
        const QString file = QString::fromStdString(dir / "settings.ini");
        {
            SettingsRecord settings(file);
            SimulatorFixture f({.settings = &settings});
            f.started().findChild<QAction *>(QStringLiteral("MenuGWS16"))->trigger();
            QCOMPARE(f.window->rewind().pictures().kept(), std::chrono::seconds(60));
        }
        QCOMPARE(QSettings(file, QSettings::IniFormat).value("game/fastForwardSpeed").toInt(), 16);
        for (auto [seconds, kept] : {std::pair{300, 300}, {10, 10}, {1, 1}, {0, 60}, {-5, 60}}) {
            QSettings(file, QSettings::IniFormat).setValue("rewind/seconds", seconds);
            SettingsRecord settings(file);
            SimulatorFixture f({.settings = &settings});
            Simulator &w = f.started();
            QCOMPARE(f.session.fastForwardSpeed(), 16);
            QVERIFY(w.findChild<QAction *>(QStringLiteral("MenuGWS16"))->isChecked());
            QCOMPARE(w.rewind().pictures().kept(), std::chrono::seconds(kept));
        }
    }

    void stepBackAndRewindStartTheGameAgain() {
        SimulatorFixture f;
        Simulator &w = f.started();
        QAction *back = w.menuAction("MenuGB");
        QCOMPARE(back->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F7));
        w.setPaused(true);
        for (int i = 0; i < 4; ++i)
            w.stepTick();
        f.fakeSim.calls.clear();
        back->trigger();
        const std::vector<std::string> calls = f.fakeSim.callsWithoutTicks();
        QVERIFY(calls.size() >= 2);
        QCOMPARE(calls[0], std::string("Exit(7)"));
        QCOMPARE(calls[1], std::string("Init(game.gtbin)"));
        QCOMPARE(f.session.steps(), std::uint64_t(3));
        QVERIFY(f.session.paused());
        // ` held rewinds, and says so; let go at once, it goes back nowhere.
        f.fakeSim.calls.clear();
        sendKey(w, QEvent::KeyPress, Qt::Key_QuoteLeft);
        QVERIFY(w.rewind().rewinding());
        QCOMPARE(w.windowTitle(), QStringLiteral("game.gtbin – GLOWtile-Simulator – rewinding"));
        sendKey(w, QEvent::KeyRelease, Qt::Key_QuoteLeft);
        QVERIFY(!w.rewind().rewinding());
        QCOMPARE(w.windowTitle(), QStringLiteral("game.gtbin – GLOWtile-Simulator – paused"));
        QVERIFY(f.fakeSim.callsWithoutTicks().empty());
    }

    void theToolsLeaveTheLibraryAloneUntilUsed() {
        SimulatorFixture f;
        Simulator &w = f.started();
        for (const char *name : {"MenuGC", "MenuVZ2", "MenuVZ1"})
            w.menuAction(name)->trigger();
        // Resuming may let ticks run again, so the check below leaves them out.
        w.setPaused(true);
        w.setPaused(false);
        QVERIFY(f.fakeSim.callsWithoutTicks().empty());
    }
};

QTEST_MAIN(GameMenuTest)
#include "game_menu_test.moc"
