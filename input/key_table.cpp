// SPDX-License-Identifier: MIT
// Looking a key up in the key table.
#include "input/key_table.h"

#include <algorithm>

const KeyBinding *findKeyBinding(std::uint16_t virtualKey) {
    const auto *row = std::find_if(kKeyTable.begin(), kKeyTable.end(),
                                   [=](const KeyBinding &b) { return b.virtualKey == virtualKey; });
    return row == kKeyTable.end() ? nullptr : row;
}
