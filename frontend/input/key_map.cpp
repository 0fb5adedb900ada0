// SPDX-License-Identifier: MIT
// The key map and the key lists' captions made from it.
#include "frontend/input/key_map.h"

#include "frontend/input/key_names.h"
#include "frontend/input/key_table.h"

#include <cctype>

// Keys are stored by input index, so keyFor() is a plain read and inputFor() a search. assign()
// uses that search to keep a key on one input at most, and padKeysCaption() only reads the
// finished map.
KeyMap KeyMap::defaults() {
    KeyMap map;
    for (const KeyTableRow &row : kKeyTable)
        map.keys_[row.input.index] = row.virtualKey;
    return map;
}

std::optional<DeviceInput> KeyMap::inputFor(std::uint16_t virtualKey) const {
    // Inputs without a key store kNoKey, so a search for it would return the first of them; this
    // also keeps assign() from reporting a loser when it clears a key.
    if (virtualKey == kNoKey)
        return std::nullopt;
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == virtualKey)
            return DeviceInput{static_cast<std::uint8_t>(i)};
    return std::nullopt;
}

std::optional<DeviceInput> KeyMap::assign(DeviceInput input, std::uint16_t virtualKey) {
    std::optional<DeviceInput> loser = inputFor(virtualKey);
    // Giving an input the key it already has takes it from nobody.
    if (loser == input)
        loser.reset();
    if (loser)
        keys_[loser->index] = kNoKey;
    keys_[input.index] = virtualKey;
    return loser;
}

namespace {

// Pad indices k in the order the key lists name them.
constexpr std::array<int, kPadButtonCount> kCaptionOrder = {4, 5, 6, 7, 1, 9, 0, 8, 2, 3, 10, 11};
// Up, Down, Left, Right arrow keys: the directions k = 4 to 7.
constexpr std::array<std::uint16_t, 4> kArrowKeys = {0x26, 0x28, 0x25, 0x27};

} // namespace

std::string padKeysCaption(const KeyMap &map, int pad) {
    std::string caption;
    std::size_t from = 0;
    bool arrows = true;
    // One differing direction is enough to have all four listed singly.
    for (std::size_t d = 0; d < kArrowKeys.size(); ++d)
        arrows = arrows && map.keyFor(padInput(pad, kCaptionOrder[d])) == kArrowKeys[d];
    if (arrows) {
        caption = "arrows";
        from = kArrowKeys.size();
    }
    // The default second pad reads "arrows, home, pgup, end, pgdn, ins, del, backspace, enter".
    for (std::size_t i = from; i < kCaptionOrder.size(); ++i) {
        if (!caption.empty())
            caption += ", ";
        const std::uint16_t key = map.keyFor(padInput(pad, kCaptionOrder[i]));
        caption += key == kNoKey ? std::string("-") : keyCaption(key);
    }
    return caption;
}
