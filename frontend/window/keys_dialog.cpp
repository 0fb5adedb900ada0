// SPDX-License-Identifier: MIT
// The Keys dialog and the key map's message boxes.
#include "frontend/window/keys_dialog.h"

#include "frontend/gamepad/game_pads.h"
#include "frontend/input/key_names.h"
#include "frontend/input/virtual_key.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

// Shows the inputs in a table and turns keys, clicks and pad presses into calls on a KeysEditor,
// which holds the selection, the maps and whether a change is under way. The table only mirrors
// that editor: showCurrent follows a move, and showAll rewrites the texts after a change. Key
// events reach keyPressed through an event filter on the table; pad presses come through
// offerPadButton, which QtKeysDialogs::edit connects while the dialog runs. The session and the
// settings are not touched here; the caller gets the assignments after OK.
const char *const KeysDialog::kNoKeyText = "(none)";

namespace {

using Column = KeysEditor::Column;
constexpr int kInputColumn = 0, kKeyColumn = 1, kPadColumn = 2;

// The editor has no column for the input's name, so the result is never kInputColumn and the
// selection stays on key and pad cells.
int tableColumn(Column column) {
    return column == Column::Key ? kKeyColumn : kPadColumn;
}

QString keyName(std::uint16_t virtualKey) {
    return virtualKey == kNoKey ? QString::fromLatin1(KeysDialog::kNoKeyText)
                                : QString::fromStdString(keyCaption(virtualKey));
}

QString padButtonName(std::optional<ControllerButton> button) {
    // No button and a number without an entry both end as null here and show as (none).
    const ControllerButtonInfo *info = button ? controllerButtonInfo(int(*button)) : nullptr;
    return info ? QString::fromLatin1(info->name) : QString::fromLatin1(KeysDialog::kNoKeyText);
}

// The input's name within its group: the heading says which pad.
QString rowName(DeviceInput input) {
    const DeviceInputInfo &info = inputInfo(input);
    QString name = QString::fromLatin1(info.name);
    // Drops the first two words of a pad input's name: "one two three" becomes "three". A name of
    // fewer than three words would come out empty.
    if (info.group != InputGroup::Buttons)
        name = name.section(QLatin1Char(' '), 2);
    return name;
}

} // namespace

// Creates the items once; later only their texts change. Table rows follow kKeyRows index for
// index, so a row number means the same to the table, the editor and keyRowOf. The widgets are
// children of the dialog, which deletes them.
KeysDialog::KeysDialog(const InputAssignments &current, QWidget *parent)
    : QDialog(parent), editor_(current.keys, current.pads), table_(new QTableWidget(this)),
      message_(new QLabel(this)), change_(new QPushButton(QStringLiteral("C&hange"), this)),
      restoreDefaults_(new QPushButton(QStringLiteral("&Restore defaults"), this)) {
    setWindowTitle(QStringLiteral("Keys"));

    table_->setColumnCount(3);
    table_->setRowCount(kKeyRowCount);
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Input"), QStringLiteral("Key"), QStringLiteral("Pad button")});
    table_->verticalHeader()->hide();
    table_->setShowGrid(false);
    // Otherwise Qt could open its own text editor in a cell, and what was typed there would never
    // reach the editor.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectItems);
    table_->setTabKeyNavigation(false);
    // Compact rows, so that the whole list fits on an ordinary screen.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    QFont bold = table_->font();
    bold.setBold(true);
    for (int row = 0; row < kKeyRowCount; ++row) {
        const KeyRow &keyRow = kKeyRows[std::size_t(row)];
        if (keyRow.heading) {
            auto *heading = new QTableWidgetItem(QString::fromLatin1(keyRow.heading));
            heading->setFont(bold);
            heading->setFlags(Qt::ItemIsEnabled);
            table_->setItem(row, kInputColumn, heading);
            // The heading covers all three columns and the other two get no items, so item()
            // returns null there; code that walks the rows has to skip headings, as showAll does.
            table_->setSpan(row, kInputColumn, 1, 3);
            continue;
        }
        auto *name = new QTableWidgetItem(QStringLiteral("   ") + rowName(keyRow.input));
        // Enabled but not selectable: a press on the name still emits cellPressed, and the handler
        // takes it for the key cell.
        name->setFlags(Qt::ItemIsEnabled);
        table_->setItem(row, kInputColumn, name);
        table_->setItem(row, kKeyColumn, new QTableWidgetItem);
        table_->setItem(row, kPadColumn, new QTableWidgetItem);
    }
    table_->installEventFilter(this);
    // During a change moveTo does nothing, so showCurrent brings the table's selection back to the
    // cell that waits for its key or button.
    connect(table_, &QTableWidget::cellPressed, this, [this](int row, int column) {
        editor_.moveTo(row, column == kPadColumn ? Column::PadButton : Column::Key);
        showCurrent();
    });
    // On a heading this starts a change for an input next to it, since moveTo never stays on a
    // heading.
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        editor_.moveTo(row, column == kPadColumn ? Column::PadButton : Column::Key);
        beginChange();
    });

    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    // Room for two lines from the start, so that a message never pushes the table about.
    message_->setMinimumHeight(message_->fontMetrics().lineSpacing() * 2);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Buttons with the action and reset roles emit neither accepted nor rejected, so these two
    // leave the dialog open.
    buttons->addButton(change_, QDialogButtonBox::ActionRole);
    buttons->addButton(restoreDefaults_, QDialogButtonBox::ResetRole);
    // Enter starts a change here, so OK needs an access key of its own.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancel"));
    // The keyboard stays with the table, so the buttons are for the mouse and their access keys.
    for (QAbstractButton *button : buttons->buttons()) {
        button->setFocusPolicy(Qt::NoFocus);
        // Push buttons in a QDialog start as auto-default, ready to be pressed by Enter, but Enter
        // belongs to the table here.
        if (auto *push = qobject_cast<QPushButton *>(button))
            push->setAutoDefault(false);
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(change_, &QPushButton::clicked, this, [this] { beginChange(); });
    connect(restoreDefaults_, &QPushButton::clicked, this, [this] {
        // Only the editor's maps change, so Cancel still discards this. A change under way ends
        // too, and showAll replaces its prompt in the cell.
        editor_.restoreDefaults();
        showAll();
        message_->setText(QStringLiteral("The default keys and pad buttons are back; OK keeps "
                                         "them."));
    });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Choose a key or a pad button, then Change "
                                                "(or Enter, or a double click) and press the "
                                                "new one."),
                                 this));
    layout->addWidget(table_);
    layout->addWidget(message_);
    layout->addWidget(buttons);

    // The texts must be in place before the columns are fitted to them, and the widths below are
    // read after that.
    showAll();
    table_->resizeColumnsToContents();
    table_->horizontalHeader()->setStretchLastSection(true);
    // Every row at once, as far as the screen allows; the table scrolls beyond that.
    int height = table_->horizontalHeader()->sizeHint().height() + 2 * table_->frameWidth();
    for (int row = 0; row < kKeyRowCount; ++row)
        height += table_->rowHeight(row);
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // Room for the dialog's frame, its hint, message and buttons.
    const int room = screen ? screen->availableGeometry().height() - 220 : height;
    // With 900 pixels available, room is 680: a table of 750 gets a minimum of 680 and scrolls,
    // one of 500 gets its full 500. Without a screen the full height is used.
    table_->setMinimumHeight(std::min(height, room));
    int width = 2 * table_->frameWidth();
    for (int column = 0; column < 3; ++column)
        width += table_->columnWidth(column);
    // Counts the vertical scroll bar in, so that it does not take its width from the columns when
    // it appears.
    table_->setMinimumWidth(width + table_->verticalScrollBar()->sizeHint().width());
    // The filter handles only the table's key events, so the keyboard has to start there.
    table_->setFocus();
}

void KeysDialog::selectCell(DeviceInput input, Column column) {
    editor_.moveTo(keyRowOf(input), column);
    showCurrent();
}

// Reads the cell, not the map, so during a change it returns the prompt. The input must have a row
// in the table.
QString KeysDialog::keyText(DeviceInput input) const {
    return table_->item(keyRowOf(input), kKeyColumn)->text();
}

QString KeysDialog::padButtonText(DeviceInput input) const {
    return table_->item(keyRowOf(input), kPadColumn)->text();
}

QString KeysDialog::message() const {
    return message_->text();
}

// Sees the table's key events before the table does: true uses the event up, false lets it go on.
bool KeysDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == table_ && event->type() == QEvent::KeyPress)
        return keyPressed(*static_cast<QKeyEvent *>(event));
    if (watched == table_ && event->type() == QEvent::KeyRelease && pendingShift_ != 0 &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Shift) {
        // Cleared as it is read, so one press of Shift gives at most one offer. With Shift down, G
        // down, Shift up, the G has already cleared it and the release offers nothing.
        const std::uint16_t shift = std::exchange(pendingShift_, 0);
        showOutcome(editor_.offerKey(shift, false));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Has two modes: during a change the key is the answer the editor waits for, otherwise it moves
// the selection or starts a change. Returns whether the key is used up.
bool KeysDialog::keyPressed(const QKeyEvent &event) {
    const auto modifiers = event.modifiers();
    // Shift is left out on purpose: a key pressed with Shift can still be assigned.
    const bool shortcut = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (editor_.changing()) {
        // Tested before the offer, so Escape ends the change and cannot be assigned. The map was
        // not touched yet, and showAll puts its old text back over the prompt.
        if (event.key() == Qt::Key_Escape) {
            editor_.cancelChange();
            // Left set, a Shift still held could be taken as the answer to the next change when it
            // is let go.
            pendingShift_ = 0;
            message_->clear();
            showAll();
            return true;
        }
        // A key without a code is used up silently, and the change goes on waiting.
        const std::optional<std::uint16_t> code = windowsVirtualKey(event);
        if (!code)
            return true;
        // Shift may be the start of Shift and a key: it counts alone only when it is let go
        // with nothing else pressed.
        if (event.key() == Qt::Key_Shift) {
            pendingShift_ = *code;
            return true;
        }
        pendingShift_ = 0;
        const KeysEditor::Outcome outcome = editor_.offerKey(*code, shortcut);
        showOutcome(outcome);
        // A shortcut (Alt+O, Alt+C) goes on to the dialog's buttons.
        return outcome.taken || !shortcut;
    }
    if (shortcut)
        return false;
    switch (event.key()) {
    case Qt::Key_Up:
        editor_.moveRows(-1);
        break;
    case Qt::Key_Down:
        editor_.moveRows(1);
        break;
    case Qt::Key_PageUp:
        // Counts inputs, not table rows, because moveRows steps over headings.
        editor_.moveRows(-8);
        break;
    case Qt::Key_PageDown:
        editor_.moveRows(8);
        break;
    case Qt::Key_Home:
        // More steps than there are inputs; moveRows stops at the first one, and for End at the
        // last.
        editor_.moveRows(-kKeyRowCount);
        break;
    case Qt::Key_End:
        editor_.moveRows(kKeyRowCount);
        break;
    case Qt::Key_Left:
        editor_.moveColumns(-1);
        break;
    case Qt::Key_Right:
        editor_.moveColumns(1);
        break;
    case Qt::Key_Tab:
        editor_.moveToNextCell(false);
        break;
    // Qt reports Shift+Tab as a key of its own.
    case Qt::Key_Backtab:
        editor_.moveToNextCell(true);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        beginChange();
        return true;
    case Qt::Key_Escape:
        return false; // the dialog's own: Cancel
    default:
        // Used up, since the table's own search by typed letters would move its current cell
        // without the editor knowing.
        return true;
    }
    showCurrent();
    return true;
}

void KeysDialog::beginChange() {
    editor_.beginChange();
    const bool pad = editor_.column() == Column::PadButton;
    // Only the cell's text becomes a prompt; the maps keep the old assignment until a new one is
    // taken.
    QTableWidgetItem *cell = table_->item(editor_.row(), tableColumn(editor_.column()));
    cell->setText(pad ? QStringLiteral("press a pad button…") : QStringLiteral("press a key…"));
    message_->setText(pad ? QStringLiteral("Press the button on a game pad; Escape leaves it as "
                                           "it was.")
                          : QStringLiteral("Press the new key; Escape leaves it as it was."));
    showCurrent();
}

bool KeysDialog::offerPadButton(int controllerButton) {
    const KeysEditor::Outcome outcome = editor_.offerPadButton(controllerButton);
    // An empty outcome means that no pad cell was waiting, so the press is not used. A refused
    // button returns true as well, because its message answers it.
    if (!outcome.taken && outcome.message.empty())
        return false;
    showOutcome(outcome);
    return true;
}

// A refusal shows its reason and leaves the prompt in the cell, as the change goes on. An empty
// outcome changes nothing, so the instruction stays.
void KeysDialog::showOutcome(const KeysEditor::Outcome &outcome) {
    if (!outcome.message.empty())
        message_->setText(QString::fromStdString(outcome.message));
    else if (outcome.taken)
        message_->clear();
    if (outcome.taken)
        showAll();
}

// Rewrites every input's row, not just the changed one, because an assignment can take a key or
// button from another row.
void KeysDialog::showAll() {
    for (int row = 0; row < kKeyRowCount; ++row) {
        const KeyRow &keyRow = kKeyRows[std::size_t(row)];
        if (keyRow.heading)
            continue;
        table_->item(row, kKeyColumn)->setText(keyName(editor_.keyMap().keyFor(keyRow.input)));
        // The device's buttons are the same in both pads' maps.
        const DeviceInputInfo &info = inputInfo(keyRow.input);
        const bool deviceButton = info.group == InputGroup::Buttons;
        const PadButtonMap &map =
            editor_.padMaps()[deviceButton ? 0 : std::size_t(padOf(info.group))];
        // Uses the same target numbers as KeysEditor::offerPadButton: a device button goes through
        // buttonTarget, a pad's input is its plain indicator.
        table_->item(row, kPadColumn)
            ->setText(padButtonName(map.controllerButtonFor(
                deviceButton ? buttonTarget(info.indicator) : int(info.indicator))));
    }
    showCurrent();
}

// The item exists because the editor never rests on a heading. Setting the current item emits no
// cellPressed, so this does not call back into the editor.
void KeysDialog::showCurrent() {
    QTableWidgetItem *cell = table_->item(editor_.row(), tableColumn(editor_.column()));
    table_->setCurrentItem(cell);
    table_->scrollToItem(cell);
}

std::optional<InputAssignments> QtKeysDialogs::edit(QWidget *parent,
                                                    const InputAssignments &current) {
    KeysDialog dialog(current, parent);
    if (pads_)
        pads_->setPressHandler(
            [&dialog](int controllerButton) { return dialog.offerPadButton(controllerButton); });
    const int result = dialog.exec();
    // The handler refers to the local dialog, so it has to go before this function returns.
    if (pads_)
        pads_->setPressHandler({});
    if (result != QDialog::Accepted)
        return std::nullopt;
    return dialog.assignments();
}

void QtKeysDialogs::warn(QWidget *parent, const QString &title, const QString &text) {
    QMessageBox box(QMessageBox::Warning, title, QString(), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.exec();
}
