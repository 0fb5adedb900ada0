// SPDX-License-Identifier: MIT
// Moving about the Keys dialog and changing its cells.
#include "frontend/window/keys_editor.h"

#include "frontend/input/key_names.h"
#include "frontend/input/reserved_keys.h"

#include <algorithm>
#include <vector>

namespace {

// False for rows beyond either end too, tested before the array is read, so callers may pass a row
// they have stepped past the table with.
bool isInputRow(int row) {
    return row >= 0 && row < kKeyRowCount && kKeyRows[std::size_t(row)].heading == nullptr;
}

// Ends only because kKeyRows has an input row.
int firstInputRow() {
    int row = 0;
    while (!isInputRow(row))
        ++row;
    return row;
}

std::string inputName(DeviceInput input) {
    return inputInfo(input).name;
}

} // namespace

// The row in kKeyRows, or -1 for an input that has none.
int keyRowOf(DeviceInput input) {
    for (int row = 0; row < kKeyRowCount; ++row)
        if (isInputRow(row) && kKeyRows[std::size_t(row)].input == input)
            return row;
    return -1;
}

// Every input has exactly one row.
static_assert(kKeyRowCount == kDeviceInputCount + 3);

// Works on its own copies of the maps. Two rules hold from here on: row_ is an input row, and
// while a change is under way the moves do nothing, so the answer goes to the cell that asked for
// it.
KeysEditor::KeysEditor(const KeyMap &keys, const PadButtonMaps &pads)
    : keys_(keys), pads_(pads), row_(firstInputRow()) {}

bool KeysEditor::hasPadButton(int row) {
    return isInputRow(row);
}

void KeysEditor::moveRows(int rows) {
    if (changing_ || rows == 0)
        return;
    const int step = rows > 0 ? 1 : -1;
    int row = row_;
    // Headings cost no step: with inputs in rows 5 and 7 and a heading in 6, one step from 5 leads
    // to 7. At either end the last input reached is kept.
    for (int left = std::abs(rows); left > 0;) {
        int next = row + step;
        while (next >= 0 && next < kKeyRowCount && !isInputRow(next))
            next += step;
        if (!isInputRow(next))
            break;
        row = next;
        --left;
    }
    moveTo(row, column_);
}

void KeysEditor::moveColumns(int columns) {
    if (changing_ || columns == 0)
        return;
    moveTo(row_, columns > 0 ? Column::PadButton : Column::Key);
}

void KeysEditor::moveToNextCell(bool backwards) {
    if (changing_)
        return;
    // The cells in reading order: each input's key, then its pad button where it has one.
    int row = row_;
    Column column = column_;
    do {
        if (!backwards && column == Column::Key && hasPadButton(row)) {
            column = Column::PadButton;
        } else if (backwards && column == Column::PadButton) {
            column = Column::Key;
        } else {
            // Going back adds kKeyRowCount - 1 instead of subtracting 1, which keeps the remainder
            // from being negative: with 10 rows, row 0 leads to (0 + 9) % 10 = 9.
            row = (row + (backwards ? kKeyRowCount - 1 : 1)) % kKeyRowCount;
            // A heading has no pad button, so the column is Key there and the next turn goes on to
            // another row in the same direction.
            column = backwards && hasPadButton(row) ? Column::PadButton : Column::Key;
        }
    } while (!isInputRow(row));
    row_ = row;
    column_ = column;
}

void KeysEditor::moveTo(int row, Column column) {
    if (changing_)
        return;
    row = std::clamp(row, 0, kKeyRowCount - 1);
    if (!isInputRow(row))
        row = isInputRow(row + 1) ? row + 1 : row - 1; // a heading: the input below it
    row_ = row;
    column_ = column == Column::PadButton && hasPadButton(row) ? Column::PadButton : Column::Key;
}

KeysEditor::Outcome KeysEditor::offerKey(std::uint16_t virtualKey, bool shortcutModifier) {
    if (!changing_ || column_ != Column::Key)
        return {};
    // Comes before the modifier test, so a reserved key gets its reason even with Ctrl or Alt
    // held. Neither refusal ends the change.
    if (const ReservedKey *reserved = reservedKey(virtualKey))
        return {false, keyCaption(virtualKey) + " cannot be taken: it " + reserved->why + "."};
    if (shortcutModifier)
        return {};
    changing_ = false;
    // The new owner takes the key from its former one, whose name goes into the message.
    const std::optional<DeviceInput> loser = keys_.assign(input(), virtualKey);
    if (!loser)
        return {true, {}};
    return {true, keyCaption(virtualKey) + " was the key of " + inputName(*loser) +
                      ", which now has none."};
}

KeysEditor::Outcome KeysEditor::offerPadButton(int controllerButton) {
    if (!changing_ || column_ != Column::PadButton)
        return {};
    const ControllerButtonInfo *button = controllerButtonInfo(controllerButton);
    if (!button)
        return {false, "That button cannot be used; choose another."};
    changing_ = false;
    const DeviceInputInfo &info = inputInfo(input());
    const bool deviceButton = info.group == InputGroup::Buttons;
    const int target = deviceButton ? buttonTarget(info.indicator) : info.indicator;
    // A device button is pressed from either controller, so both maps give it the button; a
    // pad's input only its own pad's. What loses the button loses it wherever it is.
    std::vector<std::string> losers;
    for (int pad = 0; pad < kPadCount; ++pad) {
        if (!deviceButton && pad != padOf(info.group))
            continue;
        const std::optional<int> loser = pads_[std::size_t(pad)].assign(target, button->button);
        if (!loser)
            continue;
        const bool lostButton = *loser >= kPadButtonCount;
        // A device button has to be the same in both maps. If a pad's input takes its button in
        // one map, it must lose it in the other as well.
        if (lostButton)
            for (PadButtonMap &map : pads_)
                map.assign(*loser, std::nullopt);
        // Targets from kPadButtonCount up are device buttons: if that count were 8, target 9 would
        // be device button 1 and target 3 the pad's own input 3.
        const DeviceInput lost =
            lostButton ? buttonInput(*loser - kPadButtonCount) : padInput(pad, *loser);
        const std::string name = inputName(lost);
        if (std::find(losers.begin(), losers.end(), name) == losers.end())
            losers.push_back(name);
    }
    if (losers.empty())
        return {true, {}};
    // Two names can occur when a device button takes a controller button that served a different
    // input on each pad.
    std::string names = losers.front();
    for (std::size_t n = 1; n < losers.size(); ++n)
        names += " and " + losers[n];
    return {true, std::string(button->name) + " was the pad button of " + names +
                      (losers.size() > 1 ? ", which now have none." : ", which now has none.")};
}

// Ends a change under way as well; the selection stays where it is.
void KeysEditor::restoreDefaults() {
    changing_ = false;
    keys_ = KeyMap::defaults();
    pads_ = defaultPadButtonMaps();
}
