// SPDX-License-Identifier: MIT
// Game pads end to end: two SDL virtual controllers play the bundled pong game against each
// other through the real pad code, the Simulator window and the stand-in library, with the
// keyboard pressing alongside.
#include "app/program.h"
#include "frontend/gamepad/game_pad_poller.h"
#include "frontend/simlink/library_binding.h"
#include "tests/support/call_log_library.h"
#include "tests/support/fakes.h"
#include "tests/support/virtual_pad.h"

#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

constexpr int kTimeoutMs = 10000;
// Where pong draws its paddles, and how.
constexpr int kLeftColumn = 0;
constexpr int kRightColumn = kPanelColumns - 1;
constexpr int kPaddleLength = 4;
constexpr std::uint8_t kPaddleRed = ledRed(12);
constexpr int kUp = 4;   // pad button k
constexpr int kDown = 5; // pad button k
constexpr unsigned kUpBit = 0x0800;

// The top row of the paddle in this column, or nothing when no paddle is drawn whole there.
std::optional<int> paddleTop(const LedColours &reds, int column) {
    for (int row = 0; row + kPaddleLength <= kPanelRows; ++row) {
        bool whole = true;
        for (int k = 0; k < kPaddleLength && whole; ++k)
            whole = reds[std::size_t((row + k) * kPanelColumns + column)] == kPaddleRed;
        if (whole)
            return row;
    }
    return std::nullopt;
}

} // namespace

class GamePadsPongTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void eachPadMovesItsOwnPaddle();
    void aPadAndTheKeyboardHoldOneButtonTogether();
    void closingReleasesThePadsBeforeTheGameEnds();
    void aPadButtonGivenToADeviceButtonPressesIt();

  private:
    std::optional<int> top(int column) const {
        return paddleTop(run_->window().panel().ledRed, column);
    }
    bool shown(DeviceInput input) const {
        const DeviceInputInfo &info = inputInfo(input);
        return run_->window().panel().indicatorShown[std::size_t(padOf(info.group))]
                                                    [info.indicator];
    }

    std::unique_ptr<CallLogLibrary> library_;
    FakeDeviceLink device_;
    FakeOpenDialog dialog_;
    FakeInfoBox infoBox_;
    std::unique_ptr<GamePadPoller> pads_;
    std::unique_ptr<Program> run_;
};

void GamePadsPongTest::initTestCase() {
    VirtualPad::useOnlyVirtualPads();
    // Virtual controllers need the joystick part of SDL running before they can be plugged.
    QVERIFY2(SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0, SDL_GetError());
}

void GamePadsPongTest::cleanupTestCase() {
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void GamePadsPongTest::init() {
    const LibraryBinding binding = bindSimLibrary(GLOWTILE_BIN_DIR);
    QVERIFY2(binding, binding.errorOrEmpty().c_str());
    library_ = std::make_unique<CallLogLibrary>(binding->library);
    pads_ = std::make_unique<GamePadPoller>();
    run_ = std::make_unique<Program>(*library_, ProgramParts{.deviceLink = &device_,
                                                             .openDialog = &dialog_,
                                                             .infoBox = &infoBox_,
                                                             .gamePads = pads_.get()});
    run_->start(GLOWTILE_BIN_DIR "/games/pong.gtbin");
    QVERIFY(run_->session().simHandle() != 0);
    QVERIFY(pads_->polling());
    QTRY_VERIFY_WITH_TIMEOUT(top(kLeftColumn) && top(kRightColumn), kTimeoutMs);
}

void GamePadsPongTest::cleanup() {
    run_.reset();
    pads_.reset();
    library_.reset();
}

void GamePadsPongTest::eachPadMovesItsOwnPaddle() {
    VirtualPad first;
    QTRY_VERIFY_WITH_TIMEOUT(pads_->pads().connected(0), kTimeoutMs);
    VirtualPad second;
    QTRY_VERIFY_WITH_TIMEOUT(pads_->pads().connected(1), kTimeoutMs);
    const int rightAtStart = *top(kRightColumn);
    QVERIFY(rightAtStart > 0 && rightAtStart < kPanelRows - kPaddleLength);

    // The first pad drives the left paddle to the top; the right one stays.
    first.setButton(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    QTRY_COMPARE_WITH_TIMEOUT(top(kLeftColumn), std::optional<int>(0), kTimeoutMs);
    QCOMPARE(top(kRightColumn), std::optional<int>(rightAtStart));
    QVERIFY(shown(padInput(0, kUp)));
    QVERIFY(!shown(padInput(1, kUp)));
    first.setButton(SDL_CONTROLLER_BUTTON_DPAD_UP, false);

    // The second pad's stick drives the right paddle to the bottom; the left one stays.
    second.setAxis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    QTRY_COMPARE_WITH_TIMEOUT(top(kRightColumn), std::optional<int>(kPanelRows - kPaddleLength),
                              kTimeoutMs);
    QCOMPARE(top(kLeftColumn), std::optional<int>(0));
    QVERIFY(shown(padInput(1, kDown)));
    second.setAxis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!shown(padInput(1, kDown)), kTimeoutMs);

    // The library heard each pad on its own device pad, and each release.
    QVERIFY(library_->keyCalls.back().value == 0);
    QVERIFY(std::find(library_->keyCalls.begin(), library_->keyCalls.end(), KeyCall{0, kUpBit}) !=
            library_->keyCalls.end());
    QVERIFY(std::find(library_->keyCalls.begin(), library_->keyCalls.end(), KeyCall{1, 0x0400}) !=
            library_->keyCalls.end());
    for (const KeyCall &call : library_->keyCalls)
        QVERIFY(call.pad == 0 || call.pad == 1);
}

void GamePadsPongTest::aPadAndTheKeyboardHoldOneButtonTogether() {
    RunSession &session = run_->session();
    const DeviceInput up = padInput(0, kUp);
    const std::uint16_t upKey = session.keyMap().keyFor(up);
    VirtualPad pad;
    QTRY_VERIFY_WITH_TIMEOUT(pads_->pads().connected(0), kTimeoutMs);

    // Pad first, keyboard on top; the pad lets go and the keyboard still holds it.
    pad.setButton(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    QTRY_VERIFY_WITH_TIMEOUT(session.heldBy(InputSource::FirstGamePad, up), kTimeoutMs);
    QVERIFY(session.keyboardKey(upKey, true));
    pad.setButton(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    QTRY_VERIFY_WITH_TIMEOUT(!session.heldBy(InputSource::FirstGamePad, up), kTimeoutMs);
    QVERIFY(shown(up));
    QCOMPARE(library_->keyCalls.back(), (KeyCall{0, kUpBit}));

    // Keyboard first, pad on top; the keyboard lets go and the pad still holds it.
    pad.setButton(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    QTRY_VERIFY_WITH_TIMEOUT(session.heldBy(InputSource::FirstGamePad, up), kTimeoutMs);
    QVERIFY(session.keyboardKey(upKey, false));
    QVERIFY(shown(up));
    QCOMPARE(library_->keyCalls.back(), (KeyCall{0, kUpBit}));
    QTRY_COMPARE_WITH_TIMEOUT(top(kLeftColumn), std::optional<int>(0), kTimeoutMs);

    // Unplugged while held: released, on screen and in the game.
    pad.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(!session.held(up), kTimeoutMs);
    QVERIFY(!shown(up));
    QCOMPARE(library_->keyCalls.back(), (KeyCall{0, 0}));
    QVERIFY(!pads_->pads().connected(0));
}

void GamePadsPongTest::closingReleasesThePadsBeforeTheGameEnds() {
    VirtualPad pad;
    QTRY_VERIFY_WITH_TIMEOUT(pads_->pads().connected(0), kTimeoutMs);
    pad.setButton(SDL_CONTROLLER_BUTTON_A, true); // the pad's right button: A
    QTRY_VERIFY_WITH_TIMEOUT(run_->session().snesKeyState(0) != 0, kTimeoutMs);
    library_->keyCalls.clear();
    // A call after the run's end never reaches the library, so the release came before Exit.
    run_->window().close();
    QVERIFY(run_->session().ended());
    QVERIFY(!pads_->polling());
    QCOMPARE(library_->keyCalls, (std::vector<KeyCall>{{0, 0}}));
}

void GamePadsPongTest::aPadButtonGivenToADeviceButtonPressesIt() {
    PadButtonMaps maps = defaultPadButtonMaps();
    for (PadButtonMap &map : maps)
        map.assign(buttonTarget(0), ControllerButton::Start); // Start now presses button 1
    pads_->pads().setButtonMaps(maps);
    VirtualPad first;
    QTRY_VERIFY_WITH_TIMEOUT(pads_->pads().connected(0), kTimeoutMs);
    VirtualPad second;
    QTRY_VERIFY_WITH_TIMEOUT(pads_->pads().connected(1), kTimeoutMs);
    RunSession &session = run_->session();
    second.setButton(SDL_CONTROLLER_BUTTON_START, true);
    QTRY_VERIFY_WITH_TIMEOUT(session.heldBy(InputSource::SecondGamePad, buttonInput(0)),
                             kTimeoutMs);
    QCOMPARE(session.keyState(), std::uint8_t(0x01));
    QVERIFY(run_->window().panel().keyPressedBorder[0]);
    QCOMPARE(session.snesKeyState(1), std::uint16_t(0)); // and not the pad's Start
    second.setButton(SDL_CONTROLLER_BUTTON_START, false);
    QTRY_VERIFY_WITH_TIMEOUT(!session.held(buttonInput(0)), kTimeoutMs);
}

QTEST_MAIN(GamePadsPongTest)
#include "game_pads_pong_test.moc"
