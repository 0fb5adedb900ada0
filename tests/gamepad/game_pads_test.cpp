// SPDX-License-Identifier: MIT
// The game pads through SDL's real game-controller code, played with virtual controllers:
// presses, the stick, unplugging, slots and their order.
#include "frontend/gamepad/game_pads.h"
#include "tests/support/virtual_pad.h"

#include <QTest>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

namespace {
using PadEvent = std::tuple<int, int, bool>; // device pad, pad button, down
using PadEvents = std::vector<PadEvent>;
using Connection = std::pair<int, bool>; // device pad, connected
using Connections = std::vector<Connection>;

constexpr int kB = 0, kUp = 4, kLeft = 6, kRight = 7, kA = 8;
} // namespace

namespace QTest {
template <> char *toString<PadEvents>(const PadEvents &events) {
    QByteArray text;
    for (const auto &[pad, button, down] : events)
        text += QByteArray::number(pad) + ":" + QByteArray::number(button) + (down ? "+ " : "- ");
    return qstrdup(text.constData());
}
} // namespace QTest

class GamePadsTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void buttonsPressHoldRelease_data();
    void buttonsPressHoldRelease();
    void stickAndDpad();
    void unplugReleasesWhatWasHeld();
    void padsPresentAtStartInOrder();
    void slotsStayPutAndAThirdPadWaits();
    void stopReleasesWhatIsHeld();
    void changedMapsAndTakenPresses();

  private:
    // Polls, and returns everything reported since the last call, by pad and pad button: SDL
    // may hand over the changes of one poll in any order.
    PadEvents events();
    Connections connections();

    std::unique_ptr<GamePads> pads_;
    PadEvents events_;
    Connections connections_;
};

void GamePadsTest::initTestCase() {
    VirtualPad::useOnlyVirtualPads();
    // Virtual pads need the joystick subsystem; holding it here lets them outlive a stop().
    QVERIFY2(SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0, SDL_GetError());
}

void GamePadsTest::cleanupTestCase() {
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void GamePadsTest::init() {
    events_.clear();
    connections_.clear();
    pads_ = std::make_unique<GamePads>();
    pads_->setButtonHandler(
        [this](int pad, int button, bool down) { events_.emplace_back(pad, button, down); });
    pads_->setConnectionHandler(
        [this](int pad, bool connected) { connections_.emplace_back(pad, connected); });
}

void GamePadsTest::cleanup() {
    pads_.reset();
}

void GamePadsTest::changedMapsAndTakenPresses() {
    VirtualPad pad;
    QVERIFY(pads_->start());
    pad.setButton(SDL_CONTROLLER_BUTTON_A, true);
    QCOMPARE(events(), (PadEvents{{0, kB, true}}));
    // A new map moves what the held button presses at once; the second pad's map is its own.
    PadButtonMaps maps = defaultPadButtonMaps();
    maps[0].assign(PadButton::A, ControllerButton::South);
    maps[1].assign(PadButton::Up, ControllerButton::South);
    pads_->setButtonMaps(maps);
    QCOMPARE(events(), (PadEvents{{0, kB, false}, {0, kA, true}}));
    pad.setButton(SDL_CONTROLLER_BUTTON_A, false);
    QCOMPARE(events(), (PadEvents{{0, kA, false}}));
    // A device button is reported after the pad's twelve.
    maps[0].assign(buttonTarget(4), ControllerButton::LeftStick);
    pads_->setButtonMaps(maps);
    pad.setButton(SDL_CONTROLLER_BUTTON_LEFTSTICK, true);
    QCOMPARE(events(), (PadEvents{{0, buttonTarget(4), true}}));
    pad.setButton(SDL_CONTROLLER_BUTTON_LEFTSTICK, false);
    QCOMPARE(events(), (PadEvents{{0, buttonTarget(4), false}}));

    // A press taken by the handler (the Keys dialog assigning it) plays no part in the game.
    std::vector<int> taken;
    pads_->setPressHandler([&](int button) {
        taken.push_back(button);
        return true;
    });
    pad.setButton(SDL_CONTROLLER_BUTTON_GUIDE, true);
    pad.setButton(SDL_CONTROLLER_BUTTON_A, true);
    QCOMPARE(events(), PadEvents{});
    std::sort(taken.begin(), taken.end());
    QCOMPARE(taken, (std::vector<int>{SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_GUIDE}));
    pad.setButton(SDL_CONTROLLER_BUTTON_A, false);
    QCOMPARE(events(), PadEvents{});
}

PadEvents GamePadsTest::events() {
    pads_->poll();
    PadEvents events = std::exchange(events_, {});
    std::sort(events.begin(), events.end());
    return events;
}

Connections GamePadsTest::connections() {
    return std::exchange(connections_, {});
}

void GamePadsTest::buttonsPressHoldRelease_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("padButton"); // -1: presses nothing
    QTest::newRow("bottom is B") << int(SDL_CONTROLLER_BUTTON_A) << 0;
    QTest::newRow("left is Y") << int(SDL_CONTROLLER_BUTTON_X) << 1;
    QTest::newRow("back is Select") << int(SDL_CONTROLLER_BUTTON_BACK) << 2;
    QTest::newRow("start is Start") << int(SDL_CONTROLLER_BUTTON_START) << 3;
    QTest::newRow("D-pad up") << int(SDL_CONTROLLER_BUTTON_DPAD_UP) << 4;
    QTest::newRow("D-pad down") << int(SDL_CONTROLLER_BUTTON_DPAD_DOWN) << 5;
    QTest::newRow("D-pad left") << int(SDL_CONTROLLER_BUTTON_DPAD_LEFT) << 6;
    QTest::newRow("D-pad right") << int(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) << 7;
    QTest::newRow("right is A") << int(SDL_CONTROLLER_BUTTON_B) << 8;
    QTest::newRow("top is X") << int(SDL_CONTROLLER_BUTTON_Y) << 9;
    QTest::newRow("left shoulder is L") << int(SDL_CONTROLLER_BUTTON_LEFTSHOULDER) << 10;
    QTest::newRow("right shoulder is R") << int(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) << 11;
    QTest::newRow("guide") << int(SDL_CONTROLLER_BUTTON_GUIDE) << -1;
    QTest::newRow("stick click") << int(SDL_CONTROLLER_BUTTON_LEFTSTICK) << -1;
}

void GamePadsTest::buttonsPressHoldRelease() {
    QFETCH(int, button);
    QFETCH(int, padButton);
    VirtualPad pad;
    QVERIFY(pads_->start());
    QCOMPARE(events(), PadEvents{});
    QCOMPARE(connections(), (Connections{{0, true}}));

    const auto sdlButton = static_cast<SDL_GameControllerButton>(button);
    const auto expected = [padButton](bool down) {
        return padButton < 0 ? PadEvents{} : PadEvents{{0, padButton, down}};
    };
    pad.setButton(sdlButton, true);
    QCOMPARE(events(), expected(true));
    QCOMPARE(events(), PadEvents{}); // held: nothing new
    pad.setButton(sdlButton, false);
    QCOMPARE(events(), expected(false));
}

void GamePadsTest::stickAndDpad() {
    VirtualPad pad;
    QVERIFY(pads_->start());
    pad.setAxis(SDL_CONTROLLER_AXIS_LEFTX, 7000);
    QCOMPARE(events(), PadEvents{});
    pad.setAxis(SDL_CONTROLLER_AXIS_LEFTX, 9000);
    QCOMPARE(events(), (PadEvents{{0, kRight, true}}));
    pad.setAxis(SDL_CONTROLLER_AXIS_LEFTX, -20000);
    QCOMPARE(events(), (PadEvents{{0, kLeft, true}, {0, kRight, false}}));
    pad.setAxis(SDL_CONTROLLER_AXIS_RIGHTY, -32768);
    QCOMPARE(events(), PadEvents{});

    // The D-pad joins the stick on Left: nothing changes until both have let go.
    pad.setButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    QCOMPARE(events(), PadEvents{});
    pad.setAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    QCOMPARE(events(), PadEvents{});
    pad.setButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    QCOMPARE(events(), (PadEvents{{0, kLeft, false}}));
}

void GamePadsTest::unplugReleasesWhatWasHeld() {
    auto pad = std::make_unique<VirtualPad>();
    QVERIFY(pads_->start());
    connections();
    pad->setButton(SDL_CONTROLLER_BUTTON_A, true);
    pad->setAxis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    QCOMPARE(events(), (PadEvents{{0, kB, true}, {0, kUp, true}}));

    pad->unplug();
    QCOMPARE(events(), (PadEvents{{0, kB, false}, {0, kUp, false}}));
    QCOMPARE(connections(), (Connections{{0, false}}));
    QVERIFY(!pads_->connected(0));

    // The next pad takes the freed slot, and a button it holds when plugged in counts at once.
    VirtualPad next;
    next.setButton(SDL_CONTROLLER_BUTTON_B, true);
    QCOMPARE(events(), (PadEvents{{0, kA, true}}));
    QCOMPARE(connections(), (Connections{{0, true}}));
}

void GamePadsTest::padsPresentAtStartInOrder() {
    VirtualPad first;
    VirtualPad second;
    QVERIFY(pads_->start());
    QCOMPARE(connections(), (Connections{{0, true}, {1, true}}));
    second.setButton(SDL_CONTROLLER_BUTTON_A, true);
    first.setButton(SDL_CONTROLLER_BUTTON_B, true);
    QCOMPARE(events(), (PadEvents{{0, kA, true}, {1, kB, true}}));
}

void GamePadsTest::slotsStayPutAndAThirdPadWaits() {
    QVERIFY(pads_->start());
    auto first = std::make_unique<VirtualPad>();
    auto second = std::make_unique<VirtualPad>();
    VirtualPad third;
    QCOMPARE(events(), PadEvents{});
    QCOMPARE(connections(), (Connections{{0, true}, {1, true}}));

    third.setButton(SDL_CONTROLLER_BUTTON_A, true);
    QCOMPARE(events(), PadEvents{});

    // The second pad's player keeps the second pad when the first pad goes; the waiting pad
    // takes the first.
    second->setButton(SDL_CONTROLLER_BUTTON_B, true);
    QCOMPARE(events(), (PadEvents{{1, kA, true}}));
    first->unplug();
    QCOMPARE(events(), (PadEvents{{0, kB, true}}));
    QCOMPARE(connections(), (Connections{{0, false}, {0, true}}));
    second->setButton(SDL_CONTROLLER_BUTTON_B, false);
    third.setButton(SDL_CONTROLLER_BUTTON_A, false);
    QCOMPARE(events(), (PadEvents{{0, kB, false}, {1, kA, false}}));

    // With both slots free again, a new pad takes the first one.
    second->unplug();
    third.unplug();
    QCOMPARE(events(), PadEvents{});
    QCOMPARE(connections(), (Connections{{1, false}, {0, false}}));
    VirtualPad fourth;
    fourth.setButton(SDL_CONTROLLER_BUTTON_START, true);
    QCOMPARE(events(), (PadEvents{{0, 3, true}}));
}

void GamePadsTest::stopReleasesWhatIsHeld() {
    VirtualPad first;
    VirtualPad second;
    QVERIFY(pads_->start());
    first.setButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    second.setButton(SDL_CONTROLLER_BUTTON_A, true);
    QCOMPARE(events(), (PadEvents{{0, kRight, true}, {1, kB, true}}));
    connections();

    pads_->stop();
    QCOMPARE(events_, (PadEvents{{0, kRight, false}, {1, kB, false}}));
    QCOMPARE(connections(), (Connections{{0, false}, {1, false}}));
    QVERIFY(!pads_->running());
    pads_->poll(); // harmless once stopped

    // SDL comes back up for a second start and finds the pads again.
    events_.clear();
    QVERIFY(pads_->start());
    QCOMPARE(connections(), (Connections{{0, true}, {1, true}}));
    QCOMPARE(events(), (PadEvents{{0, kRight, true}, {1, kB, true}}));
}

QTEST_GUILESS_MAIN(GamePadsTest)
#include "game_pads_test.moc"
