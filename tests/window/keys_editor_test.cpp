// SPDX-License-Identifier: MIT
// The Keys dialog's rules without its widgets: rows grouped as the window shows the inputs,
// moving from cell to cell, and keys and pad buttons taken only after Change.
#include "frontend/window/keys_editor.h"

#include <QTest>

#include <set>

namespace {

using Column = KeysEditor::Column;
constexpr std::uint16_t kQ = 0x51, kW = 0x57, kF5 = 0x74;
constexpr int kGuide = int(ControllerButton::Guide), kSouth = int(ControllerButton::South);

int rowOf(int pad, PadButton k) {
    return keyRowOf(padInput(pad, int(k)));
}

KeysEditor defaultEditor() {
    return KeysEditor(KeyMap::defaults(), defaultPadButtonMaps());
}

} // namespace

class KeysEditorTest : public QObject {
    Q_OBJECT
  private slots:
    void rowsAreGroupedAsTheWindowShowsThem() {
        std::vector<std::string> names;
        std::set<int> inputs;
        for (const KeyRow &row : kKeyRows) {
            names.push_back(row.heading ? std::string("# ") + row.heading
                                        : inputInfo(row.input).name);
            if (!row.heading)
                inputs.insert(row.input.index);
        }
        QCOMPARE(int(inputs.size()), kDeviceInputCount);
        const std::vector<std::string> start = {
            "# Buttons",        "Button 1",         "Button 2",          "Button 3",
            "Button 4",         "Button 5",         "Button 6",          "Button 7",
            "Button 8",         "# First SNES pad", "First pad Up",      "First pad Down",
            "First pad Left",   "First pad Right",  "First pad B",       "First pad A",
            "First pad Y",      "First pad X",      "First pad L",       "First pad R",
            "First pad Select", "First pad Start",  "# Second SNES pad", "Second pad Up"};
        QCOMPARE(std::vector<std::string>(names.begin(), names.begin() + long(start.size())),
                 start);
        QCOMPARE(names.back(), std::string("Second pad Start"));
    }

    void arrowsAndTabMove() {
        KeysEditor editor = defaultEditor();
        QCOMPARE(editor.input(), buttonInput(0)); // never on a heading
        editor.moveRows(-1);
        QCOMPARE(editor.input(), buttonInput(0)); // stops at the top
        editor.moveRows(7);
        QCOMPARE(editor.input(), buttonInput(7));
        editor.moveRows(1); // over the heading
        QCOMPARE(editor.input(), padInput(0, int(PadButton::Up)));
        // Right and Left change the column, which stays as the rows go down.
        editor.moveColumns(1);
        QCOMPARE(editor.column(), Column::PadButton);
        editor.moveColumns(1);
        QCOMPARE(editor.column(), Column::PadButton);
        editor.moveRows(12);
        QCOMPARE(editor.input(), padInput(1, int(PadButton::Up)));
        QCOMPARE(editor.column(), Column::PadButton);
        editor.moveRows(100);
        QCOMPARE(editor.input(), padInput(1, int(PadButton::Start)));

        // Tab: key, then pad button, then the next row; it wraps at the end, over the heading.
        editor.moveToNextCell(false);
        QCOMPARE(editor.input(), buttonInput(0));
        QCOMPARE(editor.column(), Column::Key);
        editor.moveToNextCell(false);
        QCOMPARE(editor.input(), buttonInput(0));
        QCOMPARE(editor.column(), Column::PadButton);
        editor.moveToNextCell(false);
        QCOMPARE(editor.input(), buttonInput(1));
        QCOMPARE(editor.column(), Column::Key);
        editor.moveToNextCell(true);
        editor.moveToNextCell(true);
        editor.moveToNextCell(true);
        QCOMPARE(editor.input(), padInput(1, int(PadButton::Start)));
        QCOMPARE(editor.column(), Column::PadButton);
        editor.moveToNextCell(true);
        QCOMPARE(editor.column(), Column::Key);
        QCOMPARE(editor.input(), padInput(1, int(PadButton::Start)));

        // A click on a heading lands on the input below it.
        editor.moveTo(rowOf(0, PadButton::Up) - 1, Column::PadButton);
        QCOMPARE(editor.input(), padInput(0, int(PadButton::Up)));
        QCOMPARE(editor.column(), Column::PadButton);
    }

    void aKeyIsTakenOnlyAfterChange() {
        KeysEditor editor = defaultEditor();
        editor.moveTo(rowOf(0, PadButton::Down), Column::Key);
        // Not changing: a key is no key for the input, and moves nothing either.
        QVERIFY(!editor.offerKey(kQ, false).taken);
        QCOMPARE(editor.keyMap(), KeyMap::defaults());

        editor.beginChange();
        editor.moveRows(1); // no moving while the key is awaited
        QCOMPARE(editor.input(), padInput(0, int(PadButton::Down)));
        // A reserved key is refused with its reason, a shortcut is let pass; both keep waiting.
        const KeysEditor::Outcome reserved = editor.offerKey(kF5, false);
        QVERIFY(!reserved.taken);
        QVERIFY2(reserved.message.find("f5 cannot be taken") != std::string::npos,
                 reserved.message.c_str());
        QVERIFY(!editor.offerKey(kQ, true).taken);
        QVERIFY(editor.changing());
        QVERIFY(!editor.offerPadButton(kGuide).taken); // the key column wants a key

        // W was the first pad's Up: it moves, and Up is left without one.
        const KeysEditor::Outcome moved = editor.offerKey(kW, false);
        QVERIFY(moved.taken);
        QVERIFY2(moved.message.find("First pad Up") != std::string::npos, moved.message.c_str());
        QVERIFY(!editor.changing());
        QCOMPARE(editor.keyMap().keyFor(padInput(0, int(PadButton::Down))), kW);
        QCOMPARE(editor.keyMap().keyFor(padInput(0, int(PadButton::Up))), kNoKey);

        // Cancel leaves the cell as it was.
        editor.beginChange();
        editor.cancelChange();
        QVERIFY(!editor.offerKey(kQ, false).taken);
        QCOMPARE(editor.keyMap().keyFor(padInput(0, int(PadButton::Down))), kW);
    }

    void aPadButtonIsAssignedByPressingIt() {
        KeysEditor editor = defaultEditor();
        editor.moveTo(rowOf(1, PadButton::Select), Column::PadButton);
        QVERIFY(!editor.offerPadButton(kGuide).taken); // not before Change
        editor.beginChange();
        QVERIFY(!editor.offerKey(kQ, false).taken); // a pad cell wants a pad button
        const KeysEditor::Outcome unusable = editor.offerPadButton(20);
        QVERIFY(!unusable.taken && !unusable.message.empty());
        QVERIFY(editor.offerPadButton(kGuide).taken);
        QCOMPARE(editor.padMaps()[1].controllerButtonFor(PadButton::Select),
                 std::optional(ControllerButton::Guide));
        QCOMPARE(editor.padMaps()[0], PadButtonMap::defaults()); // the other pad keeps its own
        QCOMPARE(editor.keyMap(), KeyMap::defaults());

        // The bottom button was B's on this pad: B is left without one.
        editor.moveRows(1);
        editor.beginChange();
        const KeysEditor::Outcome moved = editor.offerPadButton(kSouth);
        QVERIFY(moved.taken);
        QVERIFY2(moved.message.find("Bottom was the pad button of Second pad B") !=
                     std::string::npos,
                 moved.message.c_str());
        QCOMPARE(editor.padMaps()[1].controllerButtonFor(PadButton::B), std::nullopt);

        // A device button takes its pad button in both pads' maps, from whatever had it there;
        // taking it back for a pad's input frees the device button in both.
        editor.moveTo(keyRowOf(buttonInput(5)), Column::PadButton);
        editor.beginChange();
        const KeysEditor::Outcome both = editor.offerPadButton(int(ControllerButton::West));
        QVERIFY2(both.message.find("First pad Y and Second pad Y, which now have none") !=
                     std::string::npos,
                 both.message.c_str());
        for (const PadButtonMap &map : editor.padMaps()) {
            QCOMPARE(map.controllerButtonFor(buttonTarget(5)),
                     std::optional(ControllerButton::West));
            QCOMPARE(map.controllerButtonFor(PadButton::Y), std::nullopt);
        }
        editor.moveTo(rowOf(0, PadButton::Y), Column::PadButton);
        editor.beginChange();
        const KeysEditor::Outcome back = editor.offerPadButton(int(ControllerButton::West));
        QVERIFY2(back.message.find("of Button 6") != std::string::npos, back.message.c_str());
        for (const PadButtonMap &map : editor.padMaps())
            QCOMPARE(map.controllerButtonFor(buttonTarget(5)), std::nullopt);
        QCOMPARE(editor.padMaps()[0].controllerButtonFor(PadButton::Y),
                 std::optional(ControllerButton::West));

        editor.restoreDefaults();
        QCOMPARE(editor.padMaps(), defaultPadButtonMaps());
        QCOMPARE(editor.keyMap(), KeyMap::defaults());
    }
};

QTEST_APPLESS_MAIN(KeysEditorTest)
#include "keys_editor_test.moc"
