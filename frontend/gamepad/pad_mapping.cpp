// SPDX-License-Identifier: MIT
// Look-ups in the controller-to-pad tables.
#include "frontend/gamepad/pad_mapping.h"

const StickAxisMapping *stickAxisFor(int controllerAxis) {
    for (const StickAxisMapping &row : kStickMap) {
        if (static_cast<int>(row.axis) == controllerAxis)
            return &row;
    }
    return nullptr;
}
