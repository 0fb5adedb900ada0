// SPDX-License-Identifier: MIT
// Playing from the keyboard: real Qt key events on the window, checked as indicators, state
// fields and the calls that reach the library.
#include "tests/support/simulator_fixture.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

// sendEvent runs the window's handlers before it returns and does not take ownership, so the event
// can live on the stack and a test can check the result on its very next line. It goes straight to
// the given widget, whatever has the focus.
void sendKey(QWidget &w, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = {},
             const QString &text = {}, bool autoRepeat = false) {
    QKeyEvent event(type, key, modifiers, text, autoRepeat);
    QApplication::sendEvent(&w, &event);
}
// Leaves autoRepeat false, so this is a fresh key-down; repeats go through sendKey directly. Tests
// that leave out the text give the window nothing but key code and modifiers to go by.
void press(QWidget &w, int key, Qt::KeyboardModifiers modifiers = {}, const QString &text = {}) {
    sendKey(w, QEvent::KeyPress, key, modifiers, text);
}
void release(QWidget &w, int key, Qt::KeyboardModifiers modifiers = {}) {
    sendKey(w, QEvent::KeyRelease, key, modifiers);
}

// "buttons", 0 or 1: which indicator a key lights and which call carries its state.
struct KeyEffect {
    int target; // -1 device buttons, 0 first pad, 1 second pad
    // Index into keyPressedBorder for target -1, otherwise into indicatorShown[target].
    int indicator;
    // The one bit this key sets in its target's state, such as 0x80 for the key 8.
    int value;
};

// The target must be tested before it is used as an index: -1 cast to size_t would be far out of
// range.
bool indicatorOn(const Simulator &w, const KeyEffect &e) {
    if (e.target < 0)
        return w.panel().keyPressedBorder[std::size_t(e.indicator)];
    return w.panel().indicatorShown[std::size_t(e.target)][std::size_t(e.indicator)];
}

// The value is passed apart from e because a call carries the target's whole state, not one key's
// bit. It is written in decimal: target 0 with 0x0800 gives "SetSnesKeyState(7,0,2048)".
std::string callFor(const KeyEffect &e, int value) {
    if (e.target < 0)
        return "SetKeyState(7," + std::to_string(value) + ")";
    return "SetSnesKeyState(7," + std::to_string(e.target) + "," + std::to_string(value) + ")";
}

} // namespace

// addColumn and QFETCH go through Qt's meta-type system, which has to know the flags type before a
// data table can hold it.
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

class KeyboardTest : public QObject {
    Q_OBJECT
  private slots:
    // The bits run in opposite directions. A device button's value is 1 << indicator, so 7 gives
    // 0x80; a pad's is 0x8000 >> indicator, so 9 gives 0x0040. The lowest four bits of a pad's
    // state stay unused.
    void eachMappedKey_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("indicator");
        QTest::addColumn<int>("value");
        struct Row {
            const char *name;
            int key;
            KeyEffect e;
        };
        const Row rows[] = {
            {"1", Qt::Key_1, {-1, 0, 0x01}},
            {"2", Qt::Key_2, {-1, 1, 0x02}},
            {"3", Qt::Key_3, {-1, 2, 0x04}},
            {"4", Qt::Key_4, {-1, 3, 0x08}},
            {"5", Qt::Key_5, {-1, 4, 0x10}},
            {"6", Qt::Key_6, {-1, 5, 0x20}},
            {"7", Qt::Key_7, {-1, 6, 0x40}},
            {"8", Qt::Key_8, {-1, 7, 0x80}},
            {"F", Qt::Key_F, {0, 0, 0x8000}},
            {"R", Qt::Key_R, {0, 1, 0x4000}},
            {"C", Qt::Key_C, {0, 2, 0x2000}},
            {"V", Qt::Key_V, {0, 3, 0x1000}},
            {"W", Qt::Key_W, {0, 4, 0x0800}},
            {"S", Qt::Key_S, {0, 5, 0x0400}},
            {"A", Qt::Key_A, {0, 6, 0x0200}},
            {"D", Qt::Key_D, {0, 7, 0x0100}},
            {"G", Qt::Key_G, {0, 8, 0x0080}},
            {"T", Qt::Key_T, {0, 9, 0x0040}},
            {"X", Qt::Key_X, {0, 10, 0x0020}},
            {"B", Qt::Key_B, {0, 11, 0x0010}},
            {"End", Qt::Key_End, {1, 0, 0x8000}},
            {"Home", Qt::Key_Home, {1, 1, 0x4000}},
            {"Insert", Qt::Key_Insert, {1, 2, 0x2000}},
            {"Delete", Qt::Key_Delete, {1, 3, 0x1000}},
            {"Up", Qt::Key_Up, {1, 4, 0x0800}},
            {"Down", Qt::Key_Down, {1, 5, 0x0400}},
            {"Left", Qt::Key_Left, {1, 6, 0x0200}},
            {"Right", Qt::Key_Right, {1, 7, 0x0100}},
            {"PgDn", Qt::Key_PageDown, {1, 8, 0x0080}},
            {"PgUp", Qt::Key_PageUp, {1, 9, 0x0040}},
            {"Backspace", Qt::Key_Backspace, {1, 10, 0x0020}},
            {"Enter", Qt::Key_Return, {1, 11, 0x0010}},
        };
        // KeyEffect is spread over plain int columns, which need no meta-type declaration;
        // eachMappedKey puts it together again.
        for (const Row &r : rows)
            QTest::newRow(r.name) << r.key << r.e.target << r.e.indicator << r.e.value;
    }
    // Each row starts from its own fixture with nothing held, so the whole state after the press
    // equals the key's own bit and is 0 again after the release.
    void eachMappedKey() {
        QFETCH(int, key);
        QFETCH(int, target);
        QFETCH(int, indicator);
        QFETCH(int, value);
        const KeyEffect e{target, indicator, value};
        SimulatorFixture f;
        Simulator &w = f.started();

        press(w, key);
        QVERIFY(indicatorOn(w, e));
        // QCOMPARE wants both sides of one type, hence the cast to the int that QFETCH delivers.
        QCOMPARE(int(target < 0 ? f.session.keyState() : f.session.snesKeyState(target)), value);
        release(w, key);
        QVERIFY(!indicatorOn(w, e));
        // The whole list is compared, so an additional call fails as surely as a lacking one. The
        // outer parentheses keep the preprocessor from splitting the macro's arguments at the
        // commas within the braces.
        QCOMPARE(f.fakeSim.callsWithoutTicks(), (std::vector{callFor(e, value), callFor(e, 0)}));
    }

    // Nothing is released here, so each press must add its bit to those already held by the same
    // target and leave the other targets alone.
    void heldKeysCombine() {
        SimulatorFixture f;
        Simulator &w = f.started();
        press(w, Qt::Key_1);
        press(w, Qt::Key_8);
        // 0x01 | 0x80 is 0x81, or 129.
        QCOMPARE(f.fakeSim.calls.back(), std::string("SetKeyState(7,129)"));
        press(w, Qt::Key_W);
        press(w, Qt::Key_S);
        // 0x0800 | 0x0400 is 0x0C00, or 3072: opposite directions are both kept, neither cancels
        // the other.
        QCOMPARE(f.fakeSim.calls.back(), std::string("SetSnesKeyState(7,0,3072)"));
        for (int key : {Qt::Key_F, Qt::Key_R, Qt::Key_C, Qt::Key_V, Qt::Key_A, Qt::Key_D, Qt::Key_G,
                        Qt::Key_T, Qt::Key_X, Qt::Key_B})
            press(w, key);
        // W and S are still held from above, so these ten keys complete the pad's twelve bits,
        // 0x8000 down to 0x0010.
        QCOMPARE(int(f.session.snesKeyState(0)), 0xFFF0);
        QCOMPARE(int(f.session.snesKeyState(1)), 0);
        QCOMPARE(int(f.session.keyState()), 0x81);
    }

    void modifiersAndCaseDoNotMatter_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::string>("call");
        // 2048 is 0x0800, the bit of W in the table of eachMappedKey.
        const std::string w = "SetSnesKeyState(7,0,2048)";
        QTest::newRow("w") << int(Qt::Key_W) << Qt::KeyboardModifiers() << "w" << w;
        QTest::newRow("Shift+W") << int(Qt::Key_W) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                 << "W" << w;
        // Ctrl turns the text into a control character, so a lookup by text would miss this key.
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                << "\x17" << w;
        // With Shift the key code itself changes, to Key_Exclam instead of Key_1, yet the same
        // device button must answer.
        QTest::newRow("Shift+1") << int(Qt::Key_Exclam) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                 << "!" << std::string("SetKeyState(7,1)");
    }
    void modifiersAndCaseDoNotMatter() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, text);
        QFETCH(std::string, call);
        SimulatorFixture f;
        Simulator &w = f.started();
        press(w, key, modifiers, text);
        QCOMPARE(f.fakeSim.callsWithoutTicks(), std::vector{call});
    }

    void unmappedKeysDoNothing_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        const Qt::KeyboardModifiers none;
        QTest::newRow("E") << int(Qt::Key_E) << none;
        QTest::newRow("9") << int(Qt::Key_9) << none;
        QTest::newRow("0") << int(Qt::Key_0) << none;
        QTest::newRow("Space") << int(Qt::Key_Space) << none;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << none;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << none;
        QTest::newRow("F1") << int(Qt::Key_F1) << none;
        QTest::newRow("Shift") << int(Qt::Key_Shift) << Qt::KeyboardModifiers(Qt::ShiftModifier);
        // The key code is the same as for the mapped 1 in the digit row; only KeypadModifier tells
        // the two apart, so the window has to look at it.
        QTest::newRow("keypad 1") << int(Qt::Key_1) << Qt::KeyboardModifiers(Qt::KeypadModifier);
        QTest::newRow("keypad 8") << int(Qt::Key_8) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    }
    void unmappedKeysDoNothing() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        SimulatorFixture f;
        Simulator &w = f.started();
        // A copy, not a reference, so it keeps the indicators as they were before the key events.
        const PanelState before = w.panel();
        press(w, key, modifiers);
        release(w, key, modifiers);
        // Covers the release too: a mapped key's release makes a call even when the key was not
        // down, an unmapped one's must not.
        QVERIFY(f.fakeSim.callsWithoutTicks().empty());
        QCOMPARE(w.panel().keyPressedBorder, before.keyPressedBorder);
        QCOMPARE(w.panel().indicatorShown, before.indicatorShown);
        QCOMPARE(int(f.session.keyState()), 0);
    }

    // Repeated presses send the unchanged state again, while a repeated release sends nothing.
    // Five events after the first press would otherwise be hard to tell apart, so the full list of
    // calls is compared at the end.
    void autoRepeatCallsAgainAndKeyUpClears() {
        SimulatorFixture f;
        Simulator &w = f.started();
        press(w, Qt::Key_3);
        sendKey(w, QEvent::KeyPress, Qt::Key_3, {}, QStringLiteral("3"), true);
        sendKey(w, QEvent::KeyPress, Qt::Key_3, {}, QStringLiteral("3"), true);
        // A release that belongs to a repeat is no key-up: the key stays held.
        sendKey(w, QEvent::KeyRelease, Qt::Key_3, {}, QString(), true);
        QVERIFY(w.panel().keyPressedBorder[2]);
        release(w, Qt::Key_3);
        // Three presses give three times 4, the real key-up gives 0; a call for the repeated
        // release would show up as a fifth entry.
        QCOMPARE(f.fakeSim.callsWithoutTicks(),
                 (std::vector<std::string>{"SetKeyState(7,4)", "SetKeyState(7,4)",
                                           "SetKeyState(7,4)", "SetKeyState(7,0)"}));
    }

    // Releasing End clears a bit that is already clear, so the state stays at Up's 0x0800, or
    // 2048, and is still sent once more.
    void keyUpWithoutKeyDownSendsTheUnchangedValue() {
        SimulatorFixture f;
        Simulator &w = f.started();
        press(w, Qt::Key_Up);
        release(w, Qt::Key_End);
        QCOMPARE(
            f.fakeSim.callsWithoutTicks(),
            (std::vector<std::string>{"SetSnesKeyState(7,1,2048)", "SetSnesKeyState(7,1,2048)"}));
        QVERIFY(!w.panel().indicatorShown[1][0]);
    }

    // The keys go elsewhere in each of these ways; their releases will not come here.
    void heldKeysAreReleasedWhenTheKeyboardGoesElsewhere_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("focus to a menu") << 0;
        QTest::newRow("focus to another window") << 1;
        QTest::newRow("window deactivated") << 2;
        QTest::newRow("window hidden") << 3;
    }
    // One key is held on each target. W goes down before 1, yet the device buttons are expected
    // first, which shows that the releases do not follow the order of the presses.
    void heldKeysAreReleasedWhenTheKeyboardGoesElsewhere() {
        QFETCH(int, way);
        SimulatorFixture f;
        Simulator &w = f.started();
        press(w, Qt::Key_W);
        press(w, Qt::Key_1);
        press(w, Qt::Key_End);
        // A game pad holds the first pad's Up as well: the keyboard lets go only of its own.
        f.session.setPadButton(InputSource::FirstGamePad, 0, 4, true);
        // Drops the calls made while setting up, so that the list below holds only what losing the
        // keyboard causes.
        f.fakeSim.calls.clear();

        if (way <= 1) {
            // The event is made by hand, so these rows do not depend on how the platform moves the
            // focus.
            QFocusEvent event(QEvent::FocusOut,
                              way == 0 ? Qt::PopupFocusReason : Qt::ActiveWindowFocusReason);
            QApplication::sendEvent(&w, &event);
        } else if (way == 2) {
            QEvent event(QEvent::WindowDeactivate);
            QApplication::sendEvent(&w, &event);
        } else {
            w.hide();
        }
        // Each as its key-up would: indicator, state and one call, in the inputs' order.
        QCOMPARE(f.fakeSim.callsWithoutTicks(),
                 (std::vector<std::string>{"SetKeyState(7,0)", "SetSnesKeyState(7,0,2048)",
                                           "SetSnesKeyState(7,1,0)"}));
        QVERIFY(!w.panel().keyPressedBorder[0]);
        // The pad's Up has two holders. The keyboard lets go, the game pad does not, so the merged
        // state stays 0x0800, the indicator stays lit and the call above repeats 2048 instead of
        // sending 0.
        QVERIFY(w.panel().indicatorShown[0][4]);
        QVERIFY(!w.panel().indicatorShown[1][0]);
        QCOMPARE(int(f.session.keyState()), 0);
        QCOMPARE(int(f.session.snesKeyState(1)), 0);

        // Nothing is left to release the next time; a late key-up is an ordinary one.
        f.fakeSim.calls.clear();
        // The keyboard holds nothing by now, so this second loss must not send the states again.
        QEvent again(QEvent::WindowDeactivate);
        QApplication::sendEvent(&w, &again);
        QVERIFY(f.fakeSim.callsWithoutTicks().empty());
        // W is no longer held by the keyboard, but its release still sends the merged state, which
        // is the game pad's 2048.
        release(w, Qt::Key_W);
        QCOMPARE(f.fakeSim.callsWithoutTicks(),
                 std::vector<std::string>{"SetSnesKeyState(7,0,2048)"});
    }

    // A real menu, with the focus on the window or left on the menu bar by an earlier menu
    // (which passes the keys on to the window).
    void openingAMenuReleasesHeldKeys_data() {
        QTest::addColumn<bool>("focusOnMenuBar");
        QTest::newRow("focus on the window") << false;
        QTest::newRow("focus on the menu bar") << true;
    }
    void openingAMenuReleasesHeldKeys() {
        QFETCH(bool, focusOnMenuBar);
        SimulatorFixture f;
        Simulator &w = f.started();
        w.activateWindow();
        // The focus changes are real ones here, not events made by hand, so the window must be
        // active before the menu opens.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        if (focusOnMenuBar)
            w.menuBar()->setFocus(Qt::MenuBarFocusReason);
        press(w, Qt::Key_F);
        QVERIFY(w.panel().indicatorShown[0][0]);
        // findChild gives the first menu it finds, or null when there is none, and the check ends
        // the test before a null pointer is used.
        auto *file = w.menuBar()->findChild<QMenu *>();
        QVERIFY(file);
        // popup() returns at once, where exec() would block until the menu closes and leave no
        // chance to check the indicator.
        file->popup(w.mapToGlobal(QPoint(0, 0)));
        // Runs the event loop until the key is let go or the time limit is reached, as the release
        // may come only after popup() has returned.
        QTRY_VERIFY(!w.panel().indicatorShown[0][0]);
        QCOMPARE(
            f.fakeSim.callsWithoutTicks(),
            (std::vector<std::string>{"SetSnesKeyState(7,0,32768)", "SetSnesKeyState(7,0,0)"}));
        file->close();
    }

    // Takes mapped keys and the unmapped E alike: the window accepts them all, so none is passed
    // on to a parent or to other handling.
    void typedCharactersGoNoFurther() {
        SimulatorFixture f;
        Simulator &w = f.started();
        for (int key : {Qt::Key_Return, Qt::Key_Backspace, Qt::Key_E, Qt::Key_W}) {
            QKeyEvent event(QEvent::KeyPress, key, {}, QStringLiteral("x"));
            // A new key event starts out accepted. Ignoring it first means that a later accepted
            // state must come from the handling of the event.
            event.ignore();
            QApplication::sendEvent(&w, &event);
            QVERIFY(event.isAccepted());
        }
    }
};

// Makes the application object and runs the private slots, calling a slot once for each row of the
// _data slot that shares its name. The moc include below is needed because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
