// SPDX-License-Identifier: MIT
// The Input/Keys dialog, which lists the device's inputs with their PC keys and takes a new key
// for the chosen input as it is pressed; and the dialogs of the key map behind one small
// interface, so that tests can stand in for them.
#pragma once

#include "input/key_map.h"

#include <QDialog>

#include <optional>

class QKeyEvent;
class QLabel;
class QPushButton;
class QTreeWidget;

class KeysDialog : public QDialog {
  public:
    explicit KeysDialog(const KeyMap &map, QWidget *parent = nullptr);

    // The map as the dialog has it now; the caller takes it only after OK.
    const KeyMap &keyMap() const { return map_; }
    // The input that the next key press gets.
    void selectInput(DeviceInput input);
    std::optional<DeviceInput> selectedInput() const;
    // The key column of an input's row.
    QString keyText(DeviceInput input) const;
    // The line under the list: why a key was refused, or where a key was taken from.
    QString message() const;
    QPushButton *restoreDefaultsButton() const { return restoreDefaults_; }

    // Shown for an input without a key.
    static const char *const kNoKeyText;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    bool takeKey(const QKeyEvent &event);
    void restoreDefaults();
    void showKeys();

    KeyMap map_;
    QTreeWidget *list_;
    QLabel *message_;
    QPushButton *restoreDefaults_;
};

class KeysDialogs {
  public:
    virtual ~KeysDialogs() = default;
    // The Keys dialog, modal: the map it ended with after OK, nothing after Cancel.
    virtual std::optional<KeyMap> edit(QWidget *parent, const KeyMap &current) = 0;
    // A modal warning with one OK button.
    virtual void warn(QWidget *parent, const QString &title, const QString &text) = 0;
};

class QtKeysDialogs : public KeysDialogs {
  public:
    std::optional<KeyMap> edit(QWidget *parent, const KeyMap &current) override;
    void warn(QWidget *parent, const QString &title, const QString &text) override;
};
