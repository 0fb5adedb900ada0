// SPDX-License-Identifier: MIT
// The user's pad button maps in the user's configuration, beside the key map and kept the same
// way: written only when the user changes them, read at start, checked as a whole.
#pragma once

#include "base/expected.h"
#include "gamepad/pad_button_map.h"

#include <QString>

#include <memory>
#include <optional>

class QSettings;

// What a start finds: no saved maps (nullopt), usable ones, or why the saved ones cannot be
// used.
using SavedPadMaps = Expected<std::optional<PadButtonMaps>, QString>;

class PadMapSettings {
  public:
    static constexpr int kFormatVersion = 1;

    // The user's configuration, as the application's organisation and name place it.
    PadMapSettings();
    // An INI file of its own, for tests and tools. Anything but a regular file (a link is
    // followed) is never read nor replaced.
    explicit PadMapSettings(const QString &iniFile);
    ~PadMapSettings();
    PadMapSettings(const PadMapSettings &) = delete;
    PadMapSettings &operator=(const PadMapSettings &) = delete;

    SavedPadMaps load() const;
    // Replaces the saved maps as a whole; fails, saying why, when they could not be written.
    Expected<void, QString> save(const PadButtonMaps &maps);
    QString location() const;

  private:
    QString fileProblem() const;
    QSettings *settings() const;

    QString file_; // empty where the settings are not a file
    mutable std::unique_ptr<QSettings> settings_;
};
