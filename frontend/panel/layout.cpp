// SPDX-License-Identifier: MIT
// Lookups over the layout tables.
#include "frontend/panel/layout.h"

#include <stdexcept>

// The table is searched because k is not a position in it: the centre, k = 16, is the thirteenth
// entry. An unknown k throws.
const PadShape &padShape(int k) {
    for (const PadShape &shape : kFirstPadShapes)
        if (shape.k == k)
            return shape;
    throw std::out_of_range("no pad shape with this index");
}

// Only the top moves: B on pad 1 lies at 2760 + 2640 = 5400.
Box padKeyBox(int pad, int k) {
    Box box = padShape(k).key;
    box.top += pad * kSecondPadOffset;
    return box;
}

Box padIndicatorBox(int pad, int k) {
    const Box key = padKeyBox(pad, k);
    return {key.left + 60, key.top + 60, key.width - 120, key.height - 120};
}

// What ref.index means depends on the element. The background ignores it; a label's is its
// position in kLabels, so that table must stay in LabelId order.
Box elementBox(ElementRef ref) {
    switch (ref.element) {
    case Element::Background:
        return kBackground;
    case Element::Led:
        return ledBox(ref.index);
    case Element::KeyPressed:
        return keyPressedBox(ref.index);
    case Element::Label:
        return kLabels[static_cast<std::size_t>(ref.index)].box;
    case Element::Snes0Key:
        return padKeyBox(0, ref.index);
    case Element::Snes0KeyPressed:
        return padIndicatorBox(0, ref.index);
    case Element::Snes1Key:
        return padKeyBox(1, ref.index);
    case Element::Snes1KeyPressed:
        return padIndicatorBox(1, ref.index);
    }
    // Reached only by a value outside the enumeration; the box is then all zeros.
    return {};
}
