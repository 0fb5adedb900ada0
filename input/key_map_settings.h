// SPDX-License-Identifier: MIT
// The user's key map in the user's configuration: written only when the user changes the map,
// read at start, and checked as a whole before any of it is used.
#pragma once

#include "base/expected.h"
#include "input/key_map.h"

#include <QString>

#include <memory>
#include <optional>

class QSettings;

// What a start finds: no saved map (nullopt), a usable one, or why the saved one cannot be
// used.
using SavedKeyMap = Expected<std::optional<KeyMap>, QString>;

class KeyMapSettings {
  public:
    // The map is stored under the input's stable name, beside the version of that layout.
    static constexpr int kFormatVersion = 1;

    // The user's configuration, as the application's organisation and name place it.
    KeyMapSettings();
    // An INI file of its own, for tests and tools.
    explicit KeyMapSettings(const QString &iniFile);
    ~KeyMapSettings();
    KeyMapSettings(const KeyMapSettings &) = delete;
    KeyMapSettings &operator=(const KeyMapSettings &) = delete;

    SavedKeyMap load() const;
    // Replaces the saved map as a whole; false when it could not be written.
    bool save(const KeyMap &map);
    // Where the map is kept, to name in a report.
    QString location() const;

  private:
    std::unique_ptr<QSettings> settings_;
};
