// SPDX-License-Identifier: MIT
// The capture commands without a window: a recording of inputs is armed only where a game can
// start for it, ends whole when switched off, and says why when it could not be made.
#include "frontend/record/capture_controller.h"
#include "frontend/replay/input_recorder.h"
#include "frontend/session/run_session.h"
#include "frontend/window/capture_commands.h"
#include "tests/support/fake_sim_library.h"
#include "tests/support/fake_step_timer.h"
#include "tests/support/fakes.h"
#include "tests/support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

struct Commands {
    TempFolder dir;
    QString folder = QString::fromStdString(dir / "Pictures") + "/GLOWtile Simulator";
    FakeSimLibrary sim;
    FakeStepTimer timer;
    RunSession session{sim, timer};
    FakeFolderDialog dialog;
    CaptureController captures{
        dialog,
        {QString::fromStdString(dir / "Pictures"), QString::fromStdString(dir.path()), nullptr}};
    InputRecorder inputs;
    CaptureCommands commands{session, captures, inputs};

    Commands() { session.addListener(inputs); }
    ~Commands() { session.removeListener(inputs); }
    QStringList replays() const { return QDir(folder).entryList({QStringLiteral("*.gtreplay")}); }
};

} // namespace

class CaptureCommandsTest : public QObject {
    Q_OBJECT
  private slots:
    // Armed for the next Init: the running game is to be loaded again, and the recording
    // starts there; switched off, its file ends with its end line.
    void recordingInputsIsArmedForTheNextInit() {
        Commands c;
        const std::string game = c.dir.write("g.gtbin", std::string("a game"));
        c.session.initGame(game);
        const Shown armed = c.commands.setRecordingInputs(true, nullptr);
        QCOMPARE(armed.message, QString());
        QVERIFY(c.commands.reloadNow());
        QVERIFY(c.commands.recordingInputs() && !c.inputs.recording());
        c.session.reloadGame();
        QVERIFY(c.inputs.recording());
        // Once more while it runs: nothing new, and no reload.
        c.commands.setRecordingInputs(true, nullptr);
        QVERIFY(!c.commands.reloadNow());
        QCOMPARE(c.replays().size(), 1);

        QCOMPARE(c.commands.setRecordingInputs(false, nullptr).message, QString());
        QVERIFY(!c.commands.recordingInputs());
        QFile file(c.folder + '/' + c.replays().front());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("\nend "));
    }

    // After the run's end nothing is armed, and no file is left behind.
    void nothingIsArmedOnceTheRunHasEnded() {
        Commands c;
        c.session.end();
        const Shown shown = c.commands.setRecordingInputs(true, nullptr);
        QCOMPARE(shown.message, QString());
        QVERIFY(!c.commands.recordingInputs() && !c.commands.reloadNow());
        QVERIFY(c.replays().isEmpty());
        QVERIFY(c.commands.setGifRecording(true, nullptr).note.isEmpty());
        QVERIFY(!c.commands.gifRecording());
    }

    // A game that cannot be read cannot be recorded: the message says so, and the armed file
    // goes.
    void aRecordingThatCouldNotStartSaysWhy() {
        Commands c;
        Expected<void, QString> ended;
        c.inputs.setEndHandler([&](const Expected<void, QString> &e) { ended = e; });
        c.session.initGame("/no/such/game.gtbin");
        c.commands.setRecordingInputs(true, nullptr);
        c.session.reloadGame();
        QVERIFY(!c.inputs.recording());
        QVERIFY(c.commands.inputRecordingEnded({}).message.isEmpty());
        const QString message = c.commands.inputRecordingEnded(ended).message;
        QVERIFY2(message.startsWith(QStringLiteral("The inputs could not be recorded: ")) &&
                     message.contains(QStringLiteral("game.gtbin")),
                 qPrintable(message));
        QVERIFY(c.replays().isEmpty());
    }
};

QTEST_MAIN(CaptureCommandsTest)
#include "capture_commands_test.moc"
