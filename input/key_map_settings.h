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
    // An INI file of its own, for tests and tools. A link is followed: the file it points to is
    // read and written, and the link stays. Anything but a regular file is never read nor
    // replaced.
    explicit KeyMapSettings(const QString &iniFile);
    ~KeyMapSettings();
    KeyMapSettings(const KeyMapSettings &) = delete;
    KeyMapSettings &operator=(const KeyMapSettings &) = delete;

    SavedKeyMap load() const;
    // Replaces the saved map as a whole; fails, saying why, when it could not be written.
    Expected<void, QString> save(const KeyMap &map);
    // Where the map is kept, to name in a report.
    QString location() const;

  private:
    QString fileProblem() const;
    QSettings *settings() const;

    QString file_; // empty where the settings are not a file
    mutable std::unique_ptr<QSettings> settings_;
};
