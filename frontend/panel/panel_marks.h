// SPDX-License-Identifier: MIT
// What the panel shows of the inputs: the border of a button held and the indicator of a pad
// button held, and the captions that name the keys that play. Each changes the panel state and
// names the elements whose boxes are to be repainted.
#pragma once

#include "frontend/input/device_inputs.h"
#include "frontend/panel/layout.h"
#include "frontend/panel/panel_state.h"

#include <vector>

class KeyMap;

ElementRef markHeld(PanelState &state, DeviceInput input, bool held);
std::vector<ElementRef> showKeyCaptions(PanelState &state, const KeyMap &map);
