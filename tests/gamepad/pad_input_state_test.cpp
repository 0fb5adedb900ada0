// SPDX-License-Identifier: MIT
// The controller-to-pad mapping without SDL: buttons by position, the stick's dead zone, and
// D-pad and stick together.
#include "frontend/gamepad/pad_input_state.h"
#include "frontend/gamepad/pad_mapping.h"

#include <QTest>

#include <array>
#include <utility>
#include <vector>

namespace {
// Feeds button and axis changes to a PadInputState and compares the whole mask of held buttons
// after each change. The tables hold either single buttons or ordered sequences, in which a step
// depends on what the steps before it left held. Further tests cover forEachChange(), which turns
// two masks into presses and releases, and a map replaced while buttons are down. The state takes
// plain integer indexes, so the enumerators used here are converted once.
constexpr int kLeftX = static_cast<int>(ControllerAxis::LeftX);
constexpr int kLeftY = static_cast<int>(ControllerAxis::LeftY);
constexpr int kRightX = static_cast<int>(ControllerAxis::RightX);
constexpr int kLeftTrigger = static_cast<int>(ControllerAxis::LeftTrigger);
constexpr int kDpadLeft = static_cast<int>(ControllerButton::DpadLeft);
constexpr int kDpadUp = static_cast<int>(ControllerButton::DpadUp);

// It has to be constexpr: the step tables store combinations such as up | right, which are of type
// int, in a 16-bit field inside braces. That narrowing compiles only for constant values that fit.
constexpr std::uint16_t bit(PadButton button) {
    return padMask(button);
}

// One change to the controller and the pad buttons held after it.
struct Step {
    // Chooses between setAxis() and setButton(), and so which of the two enumerations the input
    // index belongs to.
    bool isAxis;
    int input; // controller button or axis
    int value; // 0 or 1 for a button, the position for an axis
    // The complete mask, not just the bit of interest, so an unexpected extra direction fails the
    // step as well.
    std::uint16_t held;
};

struct Sequence {
    const char *name;
    std::vector<Step> steps;
};
} // namespace

class PadInputStateTest : public QObject {
    Q_OBJECT
  private slots:
    void buttonsByPosition_data();
    void buttonsByPosition();
    void sequences();
    void changesInIndexOrder();
    void userAssignedButtons();
};

void PadInputStateTest::buttonsByPosition_data() {
    QTest::addColumn<int>("controller");
    QTest::addColumn<int>("pad"); // -1: presses nothing
    // Converts the enumerator to the int that the column holds. The two rows at the end use bare
    // numbers and so do without it.
    const auto row = [](const char *name, ControllerButton controller, int pad) {
        QTest::newRow(name) << static_cast<int>(controller) << pad;
    };
    // The last number is the pad button's bit: B is bit 0 and gives the mask 0x0001, R is bit 11
    // and gives 0x0800.
    row("bottom is B", ControllerButton::South, 0);
    row("left is Y", ControllerButton::West, 1);
    row("back is Select", ControllerButton::Back, 2);
    row("start is Start", ControllerButton::Start, 3);
    row("D-pad up", ControllerButton::DpadUp, 4);
    row("D-pad down", ControllerButton::DpadDown, 5);
    row("D-pad left", ControllerButton::DpadLeft, 6);
    row("D-pad right", ControllerButton::DpadRight, 7);
    row("right is A", ControllerButton::East, 8);
    row("top is X", ControllerButton::North, 9);
    row("left shoulder is L", ControllerButton::LeftShoulder, 10);
    row("right shoulder is R", ControllerButton::RightShoulder, 11);
    row("guide", ControllerButton::Guide, -1);
    row("left stick click", ControllerButton::LeftStick, -1);
    row("right stick click", ControllerButton::RightStick, -1);
    QTest::newRow("paddle") << 16 << -1;
    // An index below zero must be ignored by setButton() in both calls, press and release.
    QTest::newRow("no such button") << -1 << -1;
}

void PadInputStateTest::buttonsByPosition() {
    QFETCH(int, controller);
    QFETCH(int, pad);
    PadInputState state;
    state.setButton(controller, true);
    // The choice comes before the shift because shifting by -1 is undefined.
    QCOMPARE(state.held(), pad < 0 ? 0u : 1u << pad);
    state.setButton(controller, false);
    QCOMPARE(state.held(), 0u);
}

void PadInputStateTest::sequences() {
    const std::uint16_t left = bit(PadButton::Left);
    const std::uint16_t right = bit(PadButton::Right);
    const std::uint16_t up = bit(PadButton::Up);
    const std::uint16_t down = bit(PadButton::Down);
    // A direction starts at 8000 and lasts down to 6000. So 7999 from rest presses nothing, 6000
    // after 8000 still holds right, and 5999 lets it go; the left side mirrors this. The gap keeps
    // a stick that trembles near the limit from flickering. A direction held by both D-pad and
    // stick ends when the second of them lets go.
    const std::array<Sequence, 6> cases = {{
        {"stick through the dead zone, with hysteresis",
         {{true, kLeftX, 7999, 0},
          {true, kLeftX, 8000, right},
          {true, kLeftX, 6000, right},
          {true, kLeftX, 5999, 0},
          {true, kLeftX, -7999, 0},
          {true, kLeftX, -8000, left},
          {true, kLeftX, -6000, left},
          {true, kLeftX, -5999, 0}}},
        {"stick straight across",
         {{true, kLeftX, -32768, left}, {true, kLeftX, 32767, right}, {true, kLeftX, 0, 0}}},
        {"stick Y grows downwards, diagonals hold both",
         {{true, kLeftY, -20000, up},
          {true, kLeftX, 20000, up | right},
          {true, kLeftY, 20000, down | right},
          {true, kLeftY, 0, right}}},
        {"right stick and triggers play no part",
         {{true, kRightX, 32767, 0}, {true, kLeftTrigger, 32767, 0}}},
        {"D-pad and stick hold a direction together",
         {{false, kDpadLeft, 1, left},
          {true, kLeftX, -30000, left},
          {false, kDpadLeft, 0, left},
          {false, kDpadLeft, 1, left},
          {true, kLeftX, 0, left},
          {false, kDpadLeft, 0, 0}}},
        {"a stick axis leaves the D-pad's other directions alone",
         {{false, kDpadUp, 1, up}, {true, kLeftY, 0, up}, {true, kLeftY, 30000, up | down}}},
    }};
    for (const Sequence &sequence : cases) {
        // A new state for each sequence, as a direction left held by the one before would shift
        // the results.
        PadInputState state;
        int n = 0;
        for (const Step &step : sequence.steps) {
            if (step.isAxis)
                state.setAxis(step.input, step.value);
            else
                state.setButton(step.input, step.value != 0);
            // Kept in a variable so that the text behind constData() is still alive when the check
            // uses it. Steps are counted from 0.
            const QByteArray where =
                QByteArray(sequence.name) + ", step " + QByteArray::number(n++);
            QVERIFY2(state.held() == step.held, where.constData());
        }
    }
}

void PadInputStateTest::changesInIndexOrder() {
    std::vector<std::pair<int, bool>> changes;
    // The first mask has bits 0 and 8, the second bits 4 and 11. Bits 0 and 8 are released and 4
    // and 11 pressed, reported in rising bit order and not with all releases first.
    forEachChange(0x0101, 0x0810, [&](int k, bool down) { changes.emplace_back(k, down); });
    const std::vector<std::pair<int, bool>> expected = {
        {0, false}, {4, true}, {8, false}, {11, true}};
    QCOMPARE(changes, expected);
    changes.clear();
    // Equal masks must give no call at all, even with twelve buttons held.
    forEachChange(0x0FFF, 0x0FFF, [&](int k, bool down) { changes.emplace_back(k, down); });
    QVERIFY(changes.empty());
}

void PadInputStateTest::userAssignedButtons() {
    constexpr int kGuide = static_cast<int>(ControllerButton::Guide);
    constexpr int kSouth = static_cast<int>(ControllerButton::South);
    PadButtonMap map = PadButtonMap::defaults();
    // Guide becomes B: the bottom button, which had it, presses nothing now.
    QCOMPARE(map.assign(PadButton::B, ControllerButton::Guide), std::nullopt);
    PadInputState state;
    state.setMap(map);
    // This press has no effect on the mask under the current map, but the state must still
    // remember it for the change of map below.
    state.setButton(kSouth, true);
    QCOMPARE(state.held(), 0u);
    state.setButton(kGuide, true);
    QCOMPARE(state.held(), bit(PadButton::B));
    // A button held while the map changes presses what the new map says at once.
    state.setMap(PadButtonMap::defaults());
    // B is now held by the bottom button, which was pressed before it had a target. This works
    // only if the state keeps the controller's own buttons and works out the pad's from them.
    QCOMPARE(state.held(), bit(PadButton::B));
    state.setButton(kGuide, false);
    // Guide presses nothing under the defaults, so letting it go must not release the B that the
    // bottom button holds.
    QCOMPARE(state.held(), bit(PadButton::B));
    state.setButton(kSouth, false);
    QCOMPARE(state.held(), 0u);
    // A device button, beside the pad's: its own bit after the pad buttons.
    map.assign(buttonTarget(0), ControllerButton::South);
    // In this map B is still on Guide, so the bottom button was free for the device button. The
    // target's number serves directly as its bit in the mask.
    state.setMap(map);
    state.setButton(kSouth, true);
    QCOMPARE(state.held(), 1u << buttonTarget(0));
    state.setButton(kSouth, false);
    // The stick drives the directions whatever the map: a pad left without D-pad buttons
    // still moves.
    PadButtonMap none;
    // A newly constructed map assigns nothing, unlike defaults(). The D-pad press below therefore
    // adds nothing, and Up comes from the stick alone, which at -30000 is well past its limit.
    state.setMap(none);
    state.setButton(kDpadUp, true);
    state.setAxis(kLeftY, -30000);
    QCOMPARE(state.held(), bit(PadButton::Up));
}

QTEST_APPLESS_MAIN(PadInputStateTest)
#include "pad_input_state_test.moc"
