// SPDX-License-Identifier: MIT
// Recordings end to end: pong played in the Simulator window from the keyboard and a virtual
// game pad is recorded, then played back in a window and headless; the stand-in library gets
// the same calls, compared call by call, from the game's Init on.
#include "app/program.h"
#include "frontend/gamepad/game_pad_poller.h"
#include "frontend/replay/headless_replay.h"
#include "frontend/replay/named_output.h"
#include "frontend/replay/replay_loading.h"
#include "frontend/simlink/library_binding.h"
#include "tests/support/call_log_library.h"
#include "tests/support/fakes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_pad.h"

#include <QFile>
#include <QKeyEvent>
#include <QTest>

#include <algorithm>

namespace {

// Writes a recording of one played window, then feeds the file to a second window and to a
// headless run. The calls logged in the first phase are the reference for both playbacks, so the
// phases depend on their order. Each phase has its own call log around the same bound library,
// while the two windows share the device and dialog fakes.
constexpr int kTimeoutMs = 20000;

// sendEvent delivers at once, so the window has handled the key when this returns and the event
// can live on the stack.
void sendKey(QWidget &w, QEvent::Type type, int key, bool autoRepeat = false) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(&w, &event);
}

// The calls from the first Init on: the run's timer may tick before the game is loaded.
std::vector<std::string> fromInit(const std::vector<std::string> &calls) {
    const auto init = std::find_if(calls.begin(), calls.end(),
                                   [](const std::string &c) { return c.starts_with("Init("); });
    // Without an Init call find_if gives end() and the result is empty.
    return {init, calls.end()};
}

} // namespace

class ReplayPongTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        VirtualPad::useOnlyVirtualPads();
        // SDL counts the starts of a subsystem, so this one needs the matching quit in
        // cleanupTestCase.
        QVERIFY2(SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0, SDL_GetError());
    }
    void cleanupTestCase() { SDL_QuitSubSystem(SDL_INIT_JOYSTICK); }

    void aWindowRecordingPlaysBackWithTheSameCalls() {
        const LibraryBinding binding = bindSimLibrary(GLOWTILE_BIN_DIR);
        QVERIFY2(binding, binding.errorOrEmpty().c_str());
        TempFolder folder;
        const std::string game = folder / "pong.gtbin";
        QVERIFY(QFile::copy(GLOWTILE_BIN_DIR "/games/pong.gtbin", QString::fromStdString(game)));
        const std::string file = folder / "pong.gtreplay";
        FakeDeviceLink device;
        FakeOpenDialog dialog;
        FakeInfoBox infoBox;

        std::vector<std::string> recorded;
        {
            CallLogLibrary log(*binding->library);
            GamePadPoller pads;
            Program run(log, {.deviceLink = &device,
                              .openDialog = &dialog,
                              .infoBox = &infoBox,
                              .gamePads = &pads});
            Simulator &window = run.window();
            RunSession &session = run.session();
            Expected<NewFile, QString> output =
                createNamedOutput(QString::fromStdString(file), kRecordingOutput);
            QVERIFY2(output, qPrintable(output.errorOrEmpty()));
            run.recordInputsFromStart(std::move(*output));
            run.start(game);
            QVERIFY(window.inputRecorder().recording());
            QVERIFY(window.windowTitle().endsWith(QStringLiteral(" – recording inputs")));
            VirtualPad pad;
            QTRY_VERIFY_WITH_TIMEOUT(pads.pads().connected(0), kTimeoutMs);
            const auto waitSteps = [&](std::uint64_t n) {
                const std::uint64_t until = session.steps() + n;
                QTRY_VERIFY_WITH_TIMEOUT(session.steps() >= until, kTimeoutMs);
            };
            // The keyboard moves the left paddle up, held with auto-repeat, then down.
            waitSteps(3);
            sendKey(window, QEvent::KeyPress, Qt::Key_W);
            waitSteps(4);
            sendKey(window, QEvent::KeyPress, Qt::Key_W, true);
            waitSteps(4);
            sendKey(window, QEvent::KeyRelease, Qt::Key_W);
            sendKey(window, QEvent::KeyPress, Qt::Key_S);
            // The pad presses Down on the same paddle while S is held, then both let go.
            pad.setButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
            QTRY_VERIFY_WITH_TIMEOUT(session.heldBy(InputSource::FirstGamePad, padInput(0, 5)),
                                     kTimeoutMs);
            waitSteps(5);
            sendKey(window, QEvent::KeyRelease, Qt::Key_S);
            waitSteps(2);
            pad.setButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
            QTRY_VERIFY_WITH_TIMEOUT(!session.held(padInput(0, 5)), kTimeoutMs);
            waitSteps(6);
            window.close();
            QVERIFY(!window.inputRecorder().recording());
            recorded = fromInit(log.calls);
        }
        QCOMPARE(recorded.back(), std::string("Exit"));
        for (const char *call : {"Pad(0,2048)", "Pad(0,1024)", "Pad(0,0)"})
            QVERIFY2(std::count(recorded.begin(), recorded.end(), call) >= 1, call);
        const Expected<LoadedReplay, QString> loaded =
            loadReplay(QString::fromStdString(file), {}, false);
        QVERIFY2(loaded, qPrintable(loaded.errorOrEmpty()));
        QCOMPARE(loaded->gamePath, game);

        // In a window: the same calls up to the recording's end, whatever keys meanwhile.
        {
            CallLogLibrary log(*binding->library);
            Program run(log, {.deviceLink = &device, .openDialog = &dialog, .infoBox = &infoBox});
            Simulator &window = run.window();
            run.playBack(*loaded);
            run.start({});
            QVERIFY(window.windowTitle().endsWith(QStringLiteral(" – replay")));
            sendKey(window, QEvent::KeyPress, Qt::Key_D);
            sendKey(window, QEvent::KeyRelease, Qt::Key_D);
            QTRY_VERIFY_WITH_TIMEOUT(!run.session().playingBack(), kTimeoutMs);
            QCOMPARE(window.windowTitle(),
                     QStringLiteral("pong.gtbin – ") + QString::fromLatin1(Simulator::kCaption));
            std::vector<std::string> played = fromInit(log.calls);
            QVERIFY(played.size() >= recorded.size() - 1);
            played.resize(recorded.size() - 1);
            QCOMPARE(played, std::vector<std::string>(recorded.begin(), recorded.end() - 1));
            // Then the game is live.
            sendKey(window, QEvent::KeyPress, Qt::Key_D);
            QCOMPARE(log.calls.back(), std::string("Pad(0,256)"));
            window.close();
        }

        // Headless: the same calls, the end's Exit included.
        CallLogLibrary log(*binding->library);
        ReplayOptions options;
        options.replay = file;
        options.headless = true;
        options.check = true;
        HeadlessReplay headless(log, options);
        std::FILE *out = std::tmpfile();
        QCOMPARE(headless.run({}, out, stderr), HeadlessReplay::kAllMatched);
        std::fclose(out);
        QCOMPARE(log.calls, recorded);
    }
};

QTEST_MAIN(ReplayPongTest)
#include "replay_pong_test.moc"
