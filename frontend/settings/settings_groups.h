// SPDX-License-Identifier: MIT
// The key map's and the pad buttons' groups of the settings file: what each holds, and the
// checks a saved group must pass as a whole before any of it is used.
#pragma once

#include "base/expected.h"
#include "frontend/gamepad/pad_button_map.h"
#include "frontend/input/key_map.h"

#include <QString>

#include <optional>

class QSettings;

// What a start finds: nothing saved (nullopt), a usable group, or why the saved one cannot be
// used.
using SavedKeyMap = Expected<std::optional<KeyMap>, QString>;
using SavedPadMaps = Expected<std::optional<PadButtonMaps>, QString>;

// Each group keeps its entries under the inputs' stable names, beside the version of that
// layout.
inline constexpr int kKeyMapVersion = 1;
inline constexpr int kPadMapVersion = 1;
inline const QString kKeyMapGroup = QStringLiteral("keyMap");
inline const QString kPadMapGroup = QStringLiteral("padMap");

// settings is inside the group, which has entries.
SavedKeyMap readKeyMapGroup(QSettings &settings);
SavedPadMaps readPadMapGroup(QSettings &settings);
// Writes the group's entries but its version; settings is inside the group.
void writeKeyMapGroup(QSettings &settings, const KeyMap &map);
void writePadMapGroup(QSettings &settings, const PadButtonMaps &maps);
