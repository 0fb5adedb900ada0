// SPDX-License-Identifier: MIT
// The Keys dialog and the key map's message boxes.
#include "window/keys_dialog.h"

#include "input/key_names.h"
#include "input/reserved_keys.h"
#include "input/virtual_key.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Shows a KeysEditor as a table and turns user input into calls on it. The editor holds the maps,
// the current cell and whether a change is waiting; the table only mirrors that, so handlers call
// the editor first and then showCurrent or showAll. Keys arrive through an event filter on the
// table, and pad buttons through a press handler installed while the dialog runs. beginChange puts
// a prompt in the cell, and an offered key or button, or Escape, answers it. The assignments leave
// the dialog only after OK.
const char *const KeysDialog::kNoKeyText = "(none)";

namespace {

QString keyName(std::uint16_t virtualKey) {
    return virtualKey == kNoKey ? QString::fromLatin1(KeysDialog::kNoKeyText)
                                : QString::fromStdString(keyCaption(virtualKey));
}

QString inputName(DeviceInput input) {
    return QString::fromLatin1(inputInfo(input).name);
}

} // namespace

KeysDialog::KeysDialog(const KeyMap &map, QWidget *parent)
    : QDialog(parent), map_(map), list_(new QTreeWidget(this)), message_(new QLabel(this)),
      restoreDefaults_(new QPushButton(QStringLiteral("&Restore defaults"), this)) {
    setWindowTitle(QStringLiteral("Keys"));

    auto *hint = new QLabel(QStringLiteral("Choose an input, then press the PC key for it."), this);

    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("Input"), QStringLiteral("Key")});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    for (int i = 0; i < kDeviceInputCount; ++i)
        new QTreeWidgetItem(list_, {inputName(DeviceInput{std::uint8_t(i)}), QString()});
    list_->setMinimumHeight(list_->sizeHintForRow(0) * 16);
    // Every key pressed in the list is a key for the chosen input, arrows and Enter included.
    list_->installEventFilter(this);

    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    // Room for two lines from the start, so that a message never pushes the list about.
    message_->setMinimumHeight(message_->fontMetrics().lineSpacing() * 2);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addButton(restoreDefaults_, QDialogButtonBox::ResetRole);
    // Enter is a key like any other here, so OK needs an access key of its own.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancel"));
    // The keyboard stays with the list, so the buttons are for the mouse and their access keys.
    for (QAbstractButton *button : buttons->buttons())
        button->setFocusPolicy(Qt::NoFocus);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(restoreDefaults_, &QPushButton::clicked, this, [this] { restoreDefaults(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(list_);
    layout->addWidget(message_);
    layout->addWidget(buttons);

    showKeys();
    selectInput(DeviceInput{0});
    list_->setFocus();
}

void KeysDialog::selectInput(DeviceInput input) {
    list_->setCurrentItem(list_->topLevelItem(input.index));
}

std::optional<DeviceInput> KeysDialog::selectedInput() const {
    const int row = list_->indexOfTopLevelItem(list_->currentItem());
    if (row < 0)
        return std::nullopt;
    return DeviceInput{static_cast<std::uint8_t>(row)};
}

QString KeysDialog::keyText(DeviceInput input) const {
    return list_->topLevelItem(input.index)->text(1);
}

QString KeysDialog::message() const {
    return message_->text();
}

bool KeysDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == list_ && event->type() == QEvent::KeyPress)
        return takeKey(*static_cast<QKeyEvent *>(event));
    return QDialog::eventFilter(watched, event);
}

bool KeysDialog::takeKey(const QKeyEvent &event) {
    const std::optional<std::uint16_t> code = windowsVirtualKey(event);
    if (!code)
        return false;
    // Refused, and left to the dialog: Escape still cancels it.
    if (const ReservedKey *reserved = reservedKey(*code)) {
        message_->setText(QStringLiteral("%1 cannot be taken: it %2.")
                              .arg(keyName(*code), QString::fromLatin1(reserved->why)));
        return false;
    }
    // With Ctrl, Alt or the Windows key held a key is a shortcut, here as in the window (Alt+R
    // restores the defaults), never a key for the game.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const std::optional<DeviceInput> input = selectedInput();
    if (!input)
        return false;
    const std::optional<DeviceInput> loser = map_.assign(*input, *code);
    if (loser)
        message_->setText(QStringLiteral("%1 was the key of %2, which now has none.")
                              .arg(keyName(*code), inputName(*loser)));
    else
        message_->clear();
    showKeys();
    return true;
}

void KeysDialog::restoreDefaults() {
    map_ = KeyMap::defaults();
    showKeys();
    message_->setText(QStringLiteral("The default keys are back; OK keeps them."));
}

void KeysDialog::showKeys() {
    for (int i = 0; i < kDeviceInputCount; ++i) {
        const DeviceInput input{static_cast<std::uint8_t>(i)};
        list_->topLevelItem(i)->setText(1, keyName(map_.keyFor(input)));
    }
}

std::optional<KeyMap> QtKeysDialogs::edit(QWidget *parent, const KeyMap &current) {
    KeysDialog dialog(current, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.keyMap();
}

void QtKeysDialogs::warn(QWidget *parent, const QString &title, const QString &text) {
    QMessageBox box(QMessageBox::Warning, title, QString(), QMessageBox::Ok, parent);
    // The text can contain file locations and error messages, which must not be interpreted as
    // markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.exec();
}
