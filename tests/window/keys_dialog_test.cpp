// SPDX-License-Identifier: MIT
// The Keys dialog driven by key events: every row on show, moving with the arrows and Tab, keys
// and pad buttons taken only after Change, keys refused, the defaults restored, and OK and
// Cancel of the real modal dialog.
#include "frontend/window/keys_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using Column = KeysEditor::Column;
// These are codes as KeyMap holds them, not Qt::Key values: a test presses Qt::Key_Up and then
// looks up 0x26.
constexpr std::uint16_t kQ = 0x51, kW = 0x57, kUpArrow = 0x26;
constexpr int kGuide = int(ControllerButton::Guide);

// Finds the table by type, without an object name, and dereferences the result at once, so the
// dialog must own a QTableWidget.
QTableWidget &tableOf(KeysDialog &dialog) {
    return *dialog.findChild<QTableWidget *>();
}

// Built anew on each call, so a test may alter its copy and still compare with untouched defaults.
InputAssignments defaults() {
    return {KeyMap::defaults(), defaultPadButtonMaps()};
}

// Sends the press and release straight to the table rather than to whichever widget has the focus,
// so the tests do not depend on the window being active.
void press(KeysDialog &dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(&tableOf(dialog), key, modifiers);
}

// Runs while the modal dialog is open, then the dialog's answer.
std::optional<InputAssignments> editWith(const InputAssignments &current,
                                         std::function<void(KeysDialog &)> user) {
    // Queued before edit() blocks, this runs from the modal dialog's own event loop. The captures
    // by reference hold because edit() has not returned yet. The user function has to end the
    // dialog, or edit() goes on waiting.
    QTimer::singleShot(0, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *dialog = dynamic_cast<KeysDialog *>(modal);
        if (!dialog && modal)
            modal->close(); // never left hanging
        // QVERIFY returns from this lambda only. A failure is recorded and keeps user from getting
        // a null dialog, but the calling test carries on with whatever edit() answers.
        QVERIFY(dialog);
        user(*dialog);
    });
    // Goes through the same edit() call a caller would use, so the answer covers the modal run and
    // its result: a value when the changes are kept, nullopt when they are dropped.
    QtKeysDialogs dialogs;
    return dialogs.edit(nullptr, current);
}

// Looks the button up by its role, so the tests do not depend on its label or the platform's
// button order.
QPushButton *standardButton(KeysDialog &dialog, QDialogButtonBox::StandardButton which) {
    return dialog.findChild<QDialogButtonBox *>()->button(which);
}

} // namespace

// Lets the QTest data tables carry modifiers as a column. It has to stand at global scope, outside
// the anonymous namespace, and before the addColumn and QFETCH calls that use the type.
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

class KeysDialogTest : public QObject {
    Q_OBJECT
  private slots:
    void opensWithEveryRowInSight() {
        KeysDialog dialog(defaults());
        dialog.show();
        // The row positions read below are meaningful only once the window has been laid out and
        // shown.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTableWidget &table = tableOf(dialog);
        const int last = table.rowCount() - 1;
        QCOMPARE(table.rowCount(), kKeyRowCount);
        // visualRect is in viewport coordinates, so a bottom edge above the viewport's height
        // means the last row is visible without scrolling.
        const bool allShown =
            table.visualRect(table.model()->index(last, 0)).bottom() < table.viewport()->height();
        // On a screen too small for that, the table takes all the height there is.
        const int room = dialog.screen()->availableGeometry().height();
        // With 800 pixels available, a dialog at least 550 high passes even if its last row is out
        // of sight; a shorter one fails.
        QVERIFY2(allShown || dialog.height() >= room - 250,
                 qPrintable(QStringLiteral("%1 of %2 high").arg(dialog.height()).arg(room)));
        QCOMPARE(table.item(0, 0)->text(), QStringLiteral("Buttons"));
        // Row 0 is a heading, which cannot be selected, so the selection starts on the input
        // beneath it.
        QCOMPARE(dialog.selectedInput(), buttonInput(0));
    }

    // Walks a closed path around the heading between Button 8 and the first pad's Up, checking row
    // and column on the way, then shows that a letter typed outside a change leaves both the maps
    // and the selection alone.
    void arrowsAndTabMoveWithoutAssigning() {
        KeysDialog dialog(defaults());
        dialog.show();
        // From Button 1, seven presses reach Button 8; the eighth skips the heading and lands on
        // the first pad's Up.
        for (int i = 0; i < 8; ++i)
            press(dialog, Qt::Key_Down);
        QCOMPARE(dialog.selectedInput(), padInput(0, int(PadButton::Up))); // over the heading
        press(dialog, Qt::Key_Right);
        QCOMPARE(dialog.selectedColumn(), Column::PadButton);
        // Tab from the last column goes on to the key column of the next row; Backtab below undoes
        // exactly that step.
        press(dialog, Qt::Key_Tab);
        QCOMPARE(dialog.selectedInput(), padInput(0, int(PadButton::Down)));
        QCOMPARE(dialog.selectedColumn(), Column::Key);
        press(dialog, Qt::Key_Backtab);
        QCOMPARE(dialog.selectedColumn(), Column::PadButton);
        press(dialog, Qt::Key_Up);
        press(dialog, Qt::Key_Left);
        QCOMPARE(dialog.selectedInput(), buttonInput(7));
        QCOMPARE(dialog.selectedColumn(), Column::Key);
        // Letters choose nothing and take nothing until Change.
        press(dialog, Qt::Key_Q);
        QCOMPARE(dialog.assignments(), defaults());
        // An item view normally searches its rows for typed text, so a letter reaching that search
        // could move the current row.
        QCOMPARE(tableOf(dialog).currentRow(), keyRowOf(buttonInput(7)));
        // Where the test window is not activated, no widget has the focus, and that is accepted
        // too.
        QVERIFY(tableOf(dialog).hasFocus() || !QApplication::focusWidget());
    }

    void changeBeginsWithTheButtonEnterOrADoubleClick_data() {
        QTest::addColumn<int>("how"); // 0 the button, 1 Return, 2 Enter, 3 a double click
        QTest::newRow("Change") << 0;
        QTest::newRow("Return") << 1;
        QTest::newRow("Enter") << 2;
        QTest::newRow("double click") << 3;
    }
    // Each way of starting must lead to the same state, so the branches differ only up to
    // changing(). By default the Up arrow belongs to the second pad's Up and W to the first pad's,
    // which lets one key press show both a key being taken over and an old key being released.
    void changeBeginsWithTheButtonEnterOrADoubleClick() {
        QFETCH(int, how);
        KeysDialog dialog(defaults());
        dialog.show();
        const DeviceInput firstUp = padInput(0, int(PadButton::Up));
        const DeviceInput secondUp = padInput(1, int(PadButton::Up));
        dialog.selectCell(firstUp);
        QTableWidget &table = tableOf(dialog);
        if (how == 0) {
            dialog.changeButton()->click();
        } else if (how == 3) {
            // Column 1 holds the keys, column 0 the names of the inputs. The position is relative
            // to the viewport, which is why the mouse events go there and not to the table.
            const QRect cell = table.visualItemRect(table.item(keyRowOf(firstUp), 1));
            // As a mouse sends it: a click, then the second press as a double click.
            QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, cell.center());
        } else {
            press(dialog, how == 1 ? Qt::Key_Return : Qt::Key_Enter);
        }
        QVERIFY(dialog.changing());
        QCOMPARE(dialog.keyText(firstUp), QStringLiteral("press a key…"));
        // The arrow is the key now, and moves nothing.
        press(dialog, Qt::Key_Up);
        // A code leads to one input and an input has one key. Giving 0x26 to the first pad's Up
        // therefore leaves the second pad's Up with kNoKey and W with no input.
        QCOMPARE(dialog.keyMap().inputFor(kUpArrow), std::optional(firstUp));
        QCOMPARE(dialog.keyMap().keyFor(secondUp), kNoKey);
        QCOMPARE(dialog.keyMap().inputFor(kW), std::nullopt);
        QCOMPARE(dialog.keyText(firstUp), QStringLiteral("up"));
        QCOMPARE(dialog.keyText(secondUp), QString::fromLatin1(KeysDialog::kNoKeyText));
        // The user is told which input lost its key, as that row may not be the one being looked
        // at.
        QVERIFY2(dialog.message().contains(QStringLiteral("Second pad Up")),
                 qPrintable(dialog.message()));
        QCOMPARE(dialog.selectedInput(), firstUp);
        QVERIFY(!dialog.changing());
        QVERIFY(dialog.isVisible());
    }

    void ordinaryKeysAreTaken_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("code");
        const Qt::KeyboardModifiers none;
        // The menus' letters are keys like any other without Alt.
        QTest::newRow("F") << int(Qt::Key_F) << none << 0x46;
        QTest::newRow("O") << int(Qt::Key_O) << none << 0x4F;
        QTest::newRow("H") << int(Qt::Key_H) << none << 0x48;
        // Shift does not alter the code: Shift+Q gives 0x51, just as Q does.
        QTest::newRow("Shift+Q") << int(Qt::Key_Q) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                 << int(kQ);
        QTest::newRow("Shift") << int(Qt::Key_Shift) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                               << 0x10;
        // Keys the dialog otherwise moves or begins a change with.
        QTest::newRow("Enter") << int(Qt::Key_Return) << none << 0x0D;
        QTest::newRow("Space") << int(Qt::Key_Space) << none << 0x20;
        QTest::newRow("Down") << int(Qt::Key_Down) << none << 0x28;
    }
    // The first Return only begins the change; the key from the data row is then offered to Button
    // 3. In the "Enter" row the same key is thus pressed twice, first as a command and then as the
    // key to assign.
    void ordinaryKeysAreTaken() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, code);
        KeysDialog dialog(defaults());
        dialog.show();
        dialog.selectCell(buttonInput(2));
        press(dialog, Qt::Key_Return);
        press(dialog, Qt::Key(key), modifiers);
        QCOMPARE(dialog.keyMap().inputFor(std::uint16_t(code)), std::optional(buttonInput(2)));
        QVERIFY(dialog.isVisible()); // Enter did not end the dialog
        // In the "Down" row this would be Button 4 if the arrow had also moved the selection.
        QCOMPARE(dialog.selectedInput(), buttonInput(2));
    }

    void keysThatCannotBeTaken_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("said"); // the reason is given
        const Qt::KeyboardModifiers none;
        // A change has to be pending for these to be refused, so they differ from keys that are
        // ignored because nothing was asked for.
        for (auto [name, key] : {std::pair{"F5", Qt::Key_F5},
                                 {"F6", Qt::Key_F6},
                                 {"F7", Qt::Key_F7},
                                 {"F11", Qt::Key_F11},
                                 {"F12", Qt::Key_F12},
                                 {"Pause", Qt::Key_Pause},
                                 {"Tab", Qt::Key_Tab},
                                 {"`", Qt::Key_QuoteLeft}})
            QTest::newRow(name) << int(key) << none << true;
        QTest::newRow("Ctrl") << int(Qt::Key_Control) << Qt::KeyboardModifiers(Qt::ControlModifier)
                              << true;
        QTest::newRow("Alt") << int(Qt::Key_Alt) << Qt::KeyboardModifiers(Qt::AltModifier) << true;
        QTest::newRow("Meta") << int(Qt::Key_Meta) << Qt::KeyboardModifiers(Qt::MetaModifier)
                              << true;
        // A letter with Ctrl is a shortcut, not the letter's key.
        QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                << false;
    }
    void keysThatCannotBeTaken() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, said);
        KeysDialog dialog(defaults());
        dialog.show();
        dialog.selectCell(padInput(0, 0));
        dialog.changeButton()->click();
        press(dialog, Qt::Key(key), modifiers);
        // Comparing the whole map also catches a key that was given to some input other than the
        // selected one.
        QCOMPARE(dialog.keyMap(), KeyMap::defaults());
        // For Ctrl+Q the message is left unchecked; the test requires just that nothing is
        // assigned and the change stays pending.
        if (said)
            QVERIFY2(dialog.message().contains(QStringLiteral("cannot be taken")),
                     qPrintable(dialog.message()));
        // Still waiting for a key; Escape then leaves the cell as it was, and the dialog open.
        QVERIFY(dialog.changing());
        // Escape ends the pending change here. With no change pending it closes the dialog, as
        // okKeepsAndCancelDrops relies on.
        press(dialog, Qt::Key_Escape);
        QVERIFY(!dialog.changing());
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.keyText(padInput(0, 0)), QStringLiteral("F"));
    }

    void padButtonsAreAssignedByPressingThem() {
        KeysDialog dialog(defaults());
        dialog.show();
        const DeviceInput select = padInput(1, int(PadButton::Select));
        dialog.selectCell(select, Column::PadButton);
        QCOMPARE(dialog.padButtonText(select), QStringLiteral("Back"));
        // The return value tells the caller whether the dialog used the press; false leaves it to
        // go elsewhere.
        QVERIFY(!dialog.offerPadButton(kGuide)); // not asked for: the press plays on
        press(dialog, Qt::Key_Return);
        QCOMPARE(dialog.padButtonText(select), QStringLiteral("press a pad button…"));
        press(dialog, Qt::Key_Q); // a key is no pad button
        QVERIFY(dialog.changing());
        QVERIFY(dialog.offerPadButton(kGuide));
        QCOMPARE(dialog.padButtonText(select), QStringLiteral("Guide"));
        QCOMPARE(dialog.assignments().pads[1].controllerButtonFor(PadButton::Select),
                 std::optional(ControllerButton::Guide));
        // A pad input is changed in its own pad's map alone, so the first pad and the keys must
        // still equal the defaults.
        QCOMPARE(dialog.assignments().pads[0], PadButtonMap::defaults());
        QCOMPARE(dialog.keyMap(), KeyMap::defaults());

        // A device button is pressed from either pad; it takes the button from both pads.
        dialog.selectCell(buttonInput(0), Column::PadButton);
        QCOMPARE(dialog.padButtonText(buttonInput(0)), QString::fromLatin1(KeysDialog::kNoKeyText));
        press(dialog, Qt::Key_Return);
        // North is X on both pads by default, so this one press has to displace two inputs.
        QVERIFY(dialog.offerPadButton(int(ControllerButton::North)));
        QCOMPARE(dialog.padButtonText(buttonInput(0)), QStringLiteral("Top"));
        for (int pad = 0; pad < kPadCount; ++pad) {
            QCOMPARE(dialog.padButtonText(padInput(pad, int(PadButton::X))),
                     QString::fromLatin1(KeysDialog::kNoKeyText));
            QCOMPARE(
                dialog.assignments().pads[std::size_t(pad)].controllerButtonFor(buttonTarget(0)),
                std::optional(ControllerButton::North));
        }
        QVERIFY2(dialog.message().contains(QStringLiteral("First pad X and Second pad X")),
                 qPrintable(dialog.message()));
    }

    // Starts from assignments that already differ from the defaults and changes one more in the
    // dialog, so a restore that merely went back to what the dialog was opened with would fail.
    void restoreDefaults() {
        InputAssignments changed = defaults();
        // Q replaces F on the first pad's B, and the next line takes away that same input's pad
        // button.
        changed.keys.assign(padInput(0, 0), kQ);
        changed.pads[0].assign(PadButton::B, std::nullopt);
        KeysDialog dialog(changed);
        QCOMPARE(dialog.keyText(padInput(0, 0)), QStringLiteral("Q"));
        QCOMPARE(dialog.padButtonText(padInput(0, 0)), QString::fromLatin1(KeysDialog::kNoKeyText));
        dialog.selectCell(buttonInput(0));
        dialog.changeButton()->click();
        press(dialog, Qt::Key_W);
        // W was the key of this input, the first pad's Up, until Button 1 took it just above.
        QCOMPARE(dialog.keyText(padInput(0, 4)), QString::fromLatin1(KeysDialog::kNoKeyText));

        dialog.restoreDefaultsButton()->click();
        QCOMPARE(dialog.assignments(), defaults());
        // Checks the texts as well as the maps, for the inputs altered above and for one on the
        // second pad that was not.
        for (auto [input, text] : {std::pair{padInput(0, 0), "F"},
                                   {padInput(0, 4), "W"},
                                   {buttonInput(0), "1"},
                                   {padInput(1, 11), "enter"}})
            QCOMPARE(dialog.keyText(input), QString::fromLatin1(text));
        QCOMPARE(dialog.padButtonText(padInput(0, 0)), QStringLiteral("Bottom"));
    }

    void okKeepsAndCancelDrops_data() {
        QTest::addColumn<int>("ending"); // 0 OK, 1 Cancel, 2 Escape
        QTest::addColumn<bool>("kept");
        QTest::newRow("OK") << 0 << true;
        QTest::newRow("Cancel") << 1 << false;
        QTest::newRow("Escape") << 2 << false;
    }
    // The same change is made before each ending, so the answer depends on the ending alone. Q has
    // completed the change by then, which is why Escape closes the dialog instead of cancelling a
    // change.
    void okKeepsAndCancelDrops() {
        QFETCH(int, ending);
        QFETCH(bool, kept);
        const auto answer = editWith(defaults(), [&](KeysDialog &d) {
            d.selectCell(buttonInput(7));
            press(d, Qt::Key_Return);
            press(d, Qt::Key_Q);
            if (ending == 0)
                standardButton(d, QDialogButtonBox::Ok)->click();
            else if (ending == 1)
                standardButton(d, QDialogButtonBox::Cancel)->click();
            else
                press(d, Qt::Key_Escape);
        });
        // Checked before the answer is dereferenced: a dropped dialog gives no assignments at all,
        // not the old ones.
        QCOMPARE(answer.has_value(), kept);
        if (kept)
            QCOMPARE(answer->keys.inputFor(kQ), std::optional(buttonInput(7)));
    }
};

// Supplies a main() with a QApplication, which widgets need. The .moc is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(KeysDialogTest)
#include "keys_dialog_test.moc"
