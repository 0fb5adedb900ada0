// SPDX-License-Identifier: MIT
// The Keys dialog driven by key events: keys taken and moved, keys refused, the defaults
// restored, and OK and Cancel of the real modal dialog.
#include "window/keys_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {

constexpr std::uint16_t kQ = 0x51, kW = 0x57, kUpArrow = 0x26;

QTreeWidget &listOf(KeysDialog &dialog) {
    return *dialog.findChild<QTreeWidget *>();
}

// Runs while the modal dialog is open, then the dialog's answer.
std::optional<KeyMap> editWith(const KeyMap &map, std::function<void(KeysDialog &)> user) {
    QTimer::singleShot(0, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *dialog = dynamic_cast<KeysDialog *>(modal);
        if (!dialog && modal)
            modal->close(); // never left hanging
        QVERIFY(dialog);
        user(*dialog);
    });
    QtKeysDialogs dialogs;
    return dialogs.edit(nullptr, map);
}

QPushButton *standardButton(KeysDialog &dialog, QDialogButtonBox::StandardButton which) {
    return dialog.findChild<QDialogButtonBox *>()->button(which);
}

} // namespace

Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

class KeysDialogTest : public QObject {
    Q_OBJECT
  private slots:
    void aKeyTakenElsewhereMoves() {
        KeysDialog dialog(KeyMap::defaults());
        dialog.show();
        const DeviceInput firstUp = padInput(0, 4), secondUp = padInput(1, 4);
        dialog.selectInput(firstUp);
        QTest::keyClick(&listOf(dialog), Qt::Key_Up);

        QCOMPARE(dialog.keyMap().inputFor(kUpArrow), std::optional(firstUp));
        QCOMPARE(dialog.keyMap().keyFor(secondUp), kNoKey);
        QCOMPARE(dialog.keyMap().inputFor(kW), std::nullopt);
        QCOMPARE(dialog.keyText(firstUp), QStringLiteral("up"));
        QCOMPARE(dialog.keyText(secondUp), QString::fromLatin1(KeysDialog::kNoKeyText));
        QVERIFY2(dialog.message().contains(QStringLiteral("Second pad Up")),
                 qPrintable(dialog.message()));
        // The arrow gave a key and moved no selection.
        QCOMPARE(dialog.selectedInput(), std::optional(firstUp));
    }

    void ordinaryKeysAreTaken_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("code");
        const Qt::KeyboardModifiers none;
        // The menus' letters are keys like any other without Alt.
        QTest::newRow("F") << int(Qt::Key_F) << none << 0x46;
        QTest::newRow("O") << int(Qt::Key_O) << none << 0x4F;
        QTest::newRow("I") << int(Qt::Key_I) << none << 0x49;
        QTest::newRow("H") << int(Qt::Key_H) << none << 0x48;
        QTest::newRow("Shift+Q") << int(Qt::Key_Q) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                 << int(kQ);
        QTest::newRow("Shift") << int(Qt::Key_Shift) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                               << 0x10;
        // Keys a dialog would otherwise use for itself.
        QTest::newRow("Tab") << int(Qt::Key_Tab) << none << 0x09;
        QTest::newRow("Enter") << int(Qt::Key_Return) << none << 0x0D;
        QTest::newRow("Space") << int(Qt::Key_Space) << none << 0x20;
        QTest::newRow("Down") << int(Qt::Key_Down) << none << 0x28;
    }
    void ordinaryKeysAreTaken() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, code);
        KeysDialog dialog(KeyMap::defaults());
        dialog.show();
        dialog.selectInput(buttonInput(2));
        QTest::keyClick(&listOf(dialog), Qt::Key(key), modifiers);
        QCOMPARE(dialog.keyMap().inputFor(std::uint16_t(code)), std::optional(buttonInput(2)));
        QVERIFY(dialog.isVisible()); // Enter did not end the dialog
        QCOMPARE(dialog.selectedInput(), std::optional(buttonInput(2)));
    }

    void keysThatCannotBeTaken_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        const Qt::KeyboardModifiers none;
        for (auto [name, key] : {std::pair{"F5", Qt::Key_F5},
                                 {"F6", Qt::Key_F6},
                                 {"F7", Qt::Key_F7},
                                 {"F11", Qt::Key_F11},
                                 {"F12", Qt::Key_F12},
                                 {"Pause", Qt::Key_Pause},
                                 {"Escape", Qt::Key_Escape}})
            QTest::newRow(name) << int(key) << none;
        QTest::newRow("Ctrl") << int(Qt::Key_Control) << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Alt") << int(Qt::Key_Alt) << Qt::KeyboardModifiers(Qt::AltModifier);
        QTest::newRow("Meta") << int(Qt::Key_Meta) << Qt::KeyboardModifiers(Qt::MetaModifier);
        // A letter with Alt or Ctrl is a shortcut, not the letter's key.
        QTest::newRow("Alt+Q") << int(Qt::Key_Q) << Qt::KeyboardModifiers(Qt::AltModifier);
        QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << Qt::KeyboardModifiers(Qt::ControlModifier);
    }
    void keysThatCannotBeTaken() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        KeysDialog dialog(KeyMap::defaults());
        dialog.show();
        dialog.selectInput(padInput(0, 0));
        QTest::keyClick(&listOf(dialog), Qt::Key(key), modifiers);
        QCOMPARE(dialog.keyMap(), KeyMap::defaults());
        // Also with a letter, whose modifier went down first.
        QVERIFY2(dialog.message().contains(QStringLiteral("cannot be taken")),
                 qPrintable(dialog.message()));
        QCOMPARE(dialog.keyText(padInput(0, 0)), QStringLiteral("F"));
    }

    void restoreDefaults() {
        KeyMap changed = KeyMap::defaults();
        changed.assign(padInput(0, 0), kQ);
        KeysDialog dialog(changed);
        QCOMPARE(dialog.keyText(padInput(0, 0)), QStringLiteral("Q"));
        dialog.selectInput(buttonInput(0));
        QTest::keyClick(&listOf(dialog), Qt::Key_W);
        QCOMPARE(dialog.keyText(padInput(0, 4)), QString::fromLatin1(KeysDialog::kNoKeyText));

        dialog.restoreDefaultsButton()->click();
        QCOMPARE(dialog.keyMap(), KeyMap::defaults());
        for (auto [input, text] : {std::pair{padInput(0, 0), "F"},
                                   {padInput(0, 4), "W"},
                                   {buttonInput(0), "1"},
                                   {padInput(1, 11), "enter"}})
            QCOMPARE(dialog.keyText(input), QString::fromLatin1(text));
    }

    void okKeepsAndCancelDrops_data() {
        QTest::addColumn<int>("ending"); // 0 OK, 1 Cancel, 2 Escape
        QTest::addColumn<bool>("kept");
        QTest::newRow("OK") << 0 << true;
        QTest::newRow("Cancel") << 1 << false;
        QTest::newRow("Escape") << 2 << false;
    }
    void okKeepsAndCancelDrops() {
        QFETCH(int, ending);
        QFETCH(bool, kept);
        const std::optional<KeyMap> answer = editWith(KeyMap::defaults(), [&](KeysDialog &d) {
            d.selectInput(buttonInput(7));
            QTest::keyClick(&listOf(d), Qt::Key_Q);
            if (ending == 0)
                standardButton(d, QDialogButtonBox::Ok)->click();
            else if (ending == 1)
                standardButton(d, QDialogButtonBox::Cancel)->click();
            else
                QTest::keyClick(&listOf(d), Qt::Key_Escape);
        });
        QCOMPARE(answer.has_value(), kept);
        if (kept)
            QCOMPARE(answer->inputFor(kQ), std::optional(buttonInput(7)));
    }
};

QTEST_MAIN(KeysDialogTest)
#include "keys_dialog_test.moc"
