// SPDX-License-Identifier: MIT
// Look-ups in the controller-to-pad tables.
#include "gamepad/pad_mapping.h"

// Scans the fixed tables row by row and returns the first match; a number without a row gives an
// empty result.
std::optional<PadButton> padButtonFor(int controllerButton) {
    for (const ButtonMapping &row : kButtonMap) {
        if (static_cast<int>(row.controller) == controllerButton)
            return row.pad;
    }
    return std::nullopt;
}

// The pointer refers to the table's own row, so the caller must not delete it.
const StickAxisMapping *stickAxisFor(int controllerAxis) {
    for (const StickAxisMapping &row : kStickMap) {
        if (static_cast<int>(row.axis) == controllerAxis)
            return &row;
    }
    return nullptr;
}
