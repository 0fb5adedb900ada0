// SPDX-License-Identifier: MIT
// The panel's marks of the inputs.
#include "frontend/panel/panel_marks.h"

#include "frontend/input/key_map.h"
#include "frontend/input/key_names.h"

#include <cstddef>

// The returned element is named even when the mark already had this value; nothing is compared
// here.
ElementRef markHeld(PanelState &state, DeviceInput input, bool held) {
    const DeviceInputInfo &info = inputInfo(input);
    if (info.group == InputGroup::Buttons) {
        state.keyPressedBorder[info.indicator] = held;
        return {Element::KeyPressed, info.indicator};
    }
    // Every group but Buttons is taken for a pad, and padOf's result indexes indicatorShown
    // directly, so it must be 0 or 1.
    const int pad = padOf(info.group);
    state.indicatorShown[std::size_t(pad)][info.indicator] = held;
    return {pad == 0 ? Element::Snes0KeyPressed : Element::Snes1KeyPressed, info.indicator};
}

// All button captions and both key lists are rewritten and reported, whether or not their text
// changed.
std::vector<ElementRef> showKeyCaptions(PanelState &state, const KeyMap &map) {
    std::vector<ElementRef> changed;
    for (int i = 0; i < kButtonCount; ++i) {
        const std::uint16_t key = map.keyFor(buttonInput(i));
        // A button without a key shows "-" rather than a blank label.
        state.buttonKeysCaption[std::size_t(i)] = key == kNoKey ? "-" : keyCaption(key);
        changed.push_back({Element::KeyPressed, i});
    }
    for (int pad = 0; pad < kPadCount; ++pad)
        state.padKeysCaption[std::size_t(pad)] = padKeysCaption(map, pad);
    // The other labels have fixed captions in kLabels and need no repaint.
    changed.push_back({Element::Label, int(LabelId::Snes0Keys)});
    changed.push_back({Element::Label, int(LabelId::Snes1Keys)});
    return changed;
}
