// SPDX-License-Identifier: MIT
// Output/GLOWtile and Help/Info without a window: chosen while a library call runs (the
// library's own message loop inside Init), each comes once the call has returned; chosen
// between calls, at once.
#include "frontend/window/deferred_commands.h"

#include "frontend/device/display_output.h"
#include "frontend/session/run_session.h"
#include "tests/support/fake_sim_library.h"
#include "tests/support/fake_step_timer.h"
#include "tests/support/fakes.h"

#include <QTest>

using Calls = std::vector<std::string>;

// Both data rows make the same two choices and must reach the same end state; only the moment of
// choosing differs. The fake library and the fake device link write into one call list, so a
// single comparison checks the order across both.
class DeferredCommandsTest : public QObject {
    Q_OBJECT
  private slots:
    void theyWaitWhileTheLibraryIsBusy_data() {
        QTest::addColumn<bool>("insideACall");
        QTest::newRow("inside Init") << true;
        QTest::newRow("between calls") << false;
    }
    void theyWaitWhileTheLibraryIsBusy() {
        QFETCH(bool, insideACall);
        FakeSimLibrary fakeSim;
        FakeStepTimer timer;
        RunSession session(fakeSim, timer);
        FakeDeviceLink link(&fakeSim.calls);
        DisplayOutput output(link);
        DeferredCommands commands(session, output);
        // Lets the output finish before the next library call, so that CreateFile is listed ahead
        // of Info on every run.
        fakeSim.beforeEachCall = [&] { output.waitUntilIdle(); };

        int toggled = 0;
        QStringList shown;
        const auto choose = [&] {
            commands.toggleDeviceOutput([&] { ++toggled; });
            commands.showInfo(QString(), [&](const QString &text) { shown << text; });
        };
        if (insideACall) {
            fakeSim.duringCall = [&](const std::string &call) {
                // The hook also hears later calls such as Info; without this test those would
                // choose again.
                if (call.starts_with("Init")) {
                    choose();
                    QCOMPARE(toggled, 0);
                    QVERIFY(shown.isEmpty() && !output.checked());
                }
            };
            session.initGame("game.gtbin");
            fakeSim.duringCall = {};
        } else {
            session.initGame("game.gtbin");
            choose();
        }
        // The output may still be at work when initGame or choose returns, so its state is read
        // only once it is idle.
        output.waitUntilIdle();
        QCOMPARE(toggled, 1);
        QVERIFY(output.checked());
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].endsWith(QStringLiteral("Fake library")));
        QCOMPARE(fakeSim.calls,
                 (Calls{"Init(game.gtbin)", "CreateFile(\\\\.\\GtUsb0)", "Info(1024)"}));
        // The hook refers to output, which is destroyed before session and fakeSim; a library call
        // during their teardown must not reach it.
        fakeSim.beforeEachCall = {};
    }
};

QTEST_GUILESS_MAIN(DeferredCommandsTest)
#include "deferred_commands_test.moc"
