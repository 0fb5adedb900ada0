// SPDX-License-Identifier: MIT
// The Qt timer that polls the pads: fast while a pad plays, slow while none is plugged in.
#include "frontend/gamepad/game_pad_poller.h"
#include "tests/support/virtual_pad.h"

#include <QTest>

#include <optional>

// Runs the poller through one pad's life: started with no pad, plugged in, a button held,
// unplugged, stopped. The waits use QTRY macros because they keep the event loop turning, which
// the polling timer needs to fire.
class GamePadPollerTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void pollsFasterWhileAPadPlays();
};

void GamePadPollerTest::initTestCase() {
    VirtualPad::useOnlyVirtualPads();
    // SDL counts subsystem users, so this hold keeps joysticks up for the virtual pad whatever the
    // poller does.
    QVERIFY2(SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0, SDL_GetError());
}

void GamePadPollerTest::cleanupTestCase() {
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void GamePadPollerTest::pollsFasterWhileAPadPlays() {
    GamePadPoller poller;
    // Empty until the first report, so a missing report can't pass for a release.
    std::optional<bool> lastDown;
    poller.pads().setButtonHandler([&](int pad, int button, bool down) {
        if (pad == 0 && button == 0)
            lastDown = down;
    });
    QVERIFY(!poller.polling());
    QVERIFY(poller.start());
    QVERIFY(poller.polling());
    QCOMPARE(poller.interval(), GamePadPoller::kIdleIntervalMs);

    VirtualPad pad;
    QTRY_VERIFY_WITH_TIMEOUT(poller.pads().connected(0), 5000);
    QCOMPARE(poller.interval(), GamePadPoller::kPlayingIntervalMs);
    pad.setButton(SDL_CONTROLLER_BUTTON_A, true);
    QTRY_COMPARE_WITH_TIMEOUT(lastDown, std::optional<bool>(true), 5000);

    // The button is still down here, so the awaited false comes from the unplugging.
    pad.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(lastDown, std::optional<bool>(false), 5000);
    QCOMPARE(poller.interval(), GamePadPoller::kIdleIntervalMs);

    poller.stop();
    QVERIFY(!poller.polling());
    QVERIFY(!poller.pads().running());
}

QTEST_GUILESS_MAIN(GamePadPollerTest)
#include "game_pad_poller_test.moc"
