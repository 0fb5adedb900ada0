// SPDX-License-Identifier: MIT
// The Input/Keys dialog, which lists the device's inputs grouped as the window shows them, with
// each input's PC key and pad button, and changes one of them once the user asks; and the
// dialogs of the key map behind one small interface, so that tests can stand in for them.
#pragma once

#include "frontend/gamepad/pad_button_map.h"
#include "frontend/input/key_map.h"
#include "frontend/window/keys_editor.h"

#include <QDialog>

#include <optional>

class GamePads;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTableWidget;

// What the dialog changes: the keys and the pads' buttons.
struct InputAssignments {
    KeyMap keys;
    PadButtonMaps pads;
    friend bool operator==(const InputAssignments &, const InputAssignments &) = default;
};

class KeysDialog : public QDialog {
  public:
    explicit KeysDialog(const InputAssignments &current, QWidget *parent = nullptr);

    // What the dialog has now; the caller takes it only after OK.
    InputAssignments assignments() const { return {editor_.keyMap(), editor_.padMaps()}; }
    const KeyMap &keyMap() const { return editor_.keyMap(); }

    // The cell the keyboard is on, and a move there as a click would make it.
    void selectCell(DeviceInput input, KeysEditor::Column column = KeysEditor::Column::Key);
    DeviceInput selectedInput() const { return editor_.input(); }
    KeysEditor::Column selectedColumn() const { return editor_.column(); }
    bool changing() const { return editor_.changing(); }
    // What the table shows for an input.
    QString keyText(DeviceInput input) const;
    QString padButtonText(DeviceInput input) const;
    // The line under the table: what to press, why a key was refused, where one was taken from.
    QString message() const;
    QPushButton *changeButton() const { return change_; }
    QPushButton *restoreDefaultsButton() const { return restoreDefaults_; }

    // A button pressed on a game pad while the dialog is open; true when it was taken.
    bool offerPadButton(int controllerButton);

    // Shown for an input without a key or pad button.
    static const char *const kNoKeyText;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    bool keyPressed(const QKeyEvent &event);
    void beginChange();
    void showOutcome(const KeysEditor::Outcome &outcome);
    void showAll();
    void showCurrent();

    KeysEditor editor_;
    QTableWidget *table_;
    QLabel *message_;
    QPushButton *change_;
    QPushButton *restoreDefaults_;
    std::uint16_t pendingShift_ = 0;
};

class KeysDialogs {
  public:
    virtual ~KeysDialogs() = default;
    // The Keys dialog, modal: what it ended with after OK, nothing after Cancel.
    virtual std::optional<InputAssignments> edit(QWidget *parent,
                                                 const InputAssignments &current) = 0;
    // A modal warning with one OK button.
    virtual void warn(QWidget *parent, const QString &title, const QString &text) = 0;
};

class QtKeysDialogs : public KeysDialogs {
  public:
    // The pads whose presses the dialog takes while it waits for a pad button; may be null.
    void setGamePads(GamePads *pads) { pads_ = pads; }
    std::optional<InputAssignments> edit(QWidget *parent, const InputAssignments &current) override;
    void warn(QWidget *parent, const QString &title, const QString &text) override;

  private:
    GamePads *pads_ = nullptr;
};
