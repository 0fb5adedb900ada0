// SPDX-License-Identifier: MIT
// The Keys dialog without its widgets: the rows as the window groups the inputs, the cell the
// user is on, and the change of one cell's key or pad button, taken only once asked for.
#pragma once

#include "frontend/gamepad/pad_button_map.h"
#include "frontend/input/key_map.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// One line of the dialog: a group's heading, or an input with its key and pad button.
struct KeyRow {
    const char *heading; // nullptr on an input's row
    DeviceInput input;
};

namespace keyrows {
constexpr KeyRow heading(const char *text) {
    return {text, DeviceInput{0}};
}
constexpr KeyRow button(int i) {
    return {nullptr, buttonInput(i)};
}
// Each pad as the window shows it: the directions, the face buttons B A Y X, the shoulders,
// then Select and Start.
constexpr KeyRow pad(int p, PadButton k) {
    return {nullptr, padInput(p, static_cast<int>(k))};
}
} // namespace keyrows

inline constexpr std::array kKeyRows = {
    keyrows::heading("Buttons"),
    keyrows::button(0),
    keyrows::button(1),
    keyrows::button(2),
    keyrows::button(3),
    keyrows::button(4),
    keyrows::button(5),
    keyrows::button(6),
    keyrows::button(7),
    keyrows::heading("First SNES pad"),
    keyrows::pad(0, PadButton::Up),
    keyrows::pad(0, PadButton::Down),
    keyrows::pad(0, PadButton::Left),
    keyrows::pad(0, PadButton::Right),
    keyrows::pad(0, PadButton::B),
    keyrows::pad(0, PadButton::A),
    keyrows::pad(0, PadButton::Y),
    keyrows::pad(0, PadButton::X),
    keyrows::pad(0, PadButton::L),
    keyrows::pad(0, PadButton::R),
    keyrows::pad(0, PadButton::Select),
    keyrows::pad(0, PadButton::Start),
    keyrows::heading("Second SNES pad"),
    keyrows::pad(1, PadButton::Up),
    keyrows::pad(1, PadButton::Down),
    keyrows::pad(1, PadButton::Left),
    keyrows::pad(1, PadButton::Right),
    keyrows::pad(1, PadButton::B),
    keyrows::pad(1, PadButton::A),
    keyrows::pad(1, PadButton::Y),
    keyrows::pad(1, PadButton::X),
    keyrows::pad(1, PadButton::L),
    keyrows::pad(1, PadButton::R),
    keyrows::pad(1, PadButton::Select),
    keyrows::pad(1, PadButton::Start),
};
inline constexpr int kKeyRowCount = int(kKeyRows.size());

// The row of an input in kKeyRows.
int keyRowOf(DeviceInput input);

class KeysEditor {
  public:
    enum class Column { Key, PadButton };

    KeysEditor(const KeyMap &keys, const PadButtonMaps &pads);

    const KeyMap &keyMap() const { return keys_; }
    const PadButtonMaps &padMaps() const { return pads_; }

    // The cell the user is on: always an input's row, in the key or the pad button column.
    int row() const { return row_; }
    Column column() const { return column_; }
    DeviceInput input() const { return kKeyRows[std::size_t(row_)].input; }
    static bool hasPadButton(int row);

    // Up and Down (or Page Up and Page Down with a larger step) go over the headings and stop
    // at the ends; Left and Right change the column; Tab and Shift+Tab go from cell to cell in
    // reading order and wrap around. No move while a change waits for its key.
    void moveRows(int rows);
    void moveColumns(int columns);
    void moveToNextCell(bool backwards);
    // A click: a heading chooses the input below it.
    void moveTo(int row, Column column);

    // "Change" (or Enter, or a double click): the next key, or the next pad button pressed on
    // any pad, goes to the current cell.
    void beginChange() { changing_ = true; }
    void cancelChange() { changing_ = false; }
    bool changing() const { return changing_; }

    // What became of a key or a pad button offered: taken, or not, with a line for the user
    // (where the key was taken from, or why it was refused); nothing to say when it played no
    // part.
    struct Outcome {
        bool taken = false;
        std::string message;
    };
    // A key pressed in the dialog; with Ctrl, Alt or the Windows key held it is a shortcut.
    Outcome offerKey(std::uint16_t virtualKey, bool shortcutModifier);
    // A controller button (by SDL's number) pressed on a game pad.
    Outcome offerPadButton(int controllerButton);

    // The key table and the SNES positions, for OK to take.
    void restoreDefaults();

  private:
    KeyMap keys_;
    PadButtonMaps pads_;
    int row_;
    Column column_ = Column::Key;
    bool changing_ = false;
};
