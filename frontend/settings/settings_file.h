// SPDX-License-Identifier: MIT
// The file that keeps the user's settings: its place, and the check that it is a regular file
// before it is read or written.
#pragma once

#include "base/expected.h"

#include <QString>

#include <functional>
#include <memory>

class QSettings;

class SettingsFile {
  public:
    // The entry of a group that names the version of its layout.
    static inline const QString kVersionKey = QStringLiteral("version");

    // The user's configuration, as the application's organisation and name place it: a file
    // everywhere but on Windows, where the settings are kept in the registry.
    SettingsFile();
    // An INI file of its own, for tests and tools. A link is followed: the file it points to is
    // read and written, and the link stays.
    explicit SettingsFile(const QString &iniFile);
    ~SettingsFile();
    SettingsFile(const SettingsFile &) = delete;
    SettingsFile &operator=(const SettingsFile &) = delete;

    // Where the settings are kept, to name in a report.
    QString location() const;
    // The file's path; empty where the settings are not a file.
    const QString &path() const { return file_; }
    // Why the settings cannot be used, or empty: a named pipe or a device would never end
    // being read, and saving would put a file in its place.
    QString problem() const;
    // The settings as they are on disk now, or why they cannot be read.
    Expected<QSettings *, QString> readable() const;
    // Makes a change and writes it to disk at once; fails, saying why, when the settings cannot
    // be used or the file could not be written.
    Expected<void, QString> write(const std::function<void(QSettings &)> &change);

    // Replaces the group as a whole: its format version, then what write() puts in it.
    static void replaceGroup(QSettings &settings, const QString &group, int version,
                             const std::function<void(QSettings &)> &write);

  private:
    QSettings *opened() const;

    QString file_;
    mutable std::unique_ptr<QSettings> settings_;
};
