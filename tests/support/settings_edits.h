// SPDX-License-Identifier: MIT
// Settings files changed behind the program's back, for the tests that read them: a file in a
// test's folder, and the edits a table of cases makes to the keys of a group.
#pragma once

#include "tests/support/temp_folder.h"

#include <QMetaType>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <functional>

inline QString fileIn(const TempFolder &dir, const char *name) {
    return QString::fromStdString(dir / name);
}

// One change to the keys of the group that is open in the file.
using SettingsEdit = std::function<void(QSettings &)>;
inline SettingsEdit with(const char *key, const QVariant &value) {
    return [=](QSettings &s) { s.setValue(QLatin1String(key), value); };
}
inline SettingsEdit without(const char *key) {
    return [=](QSettings &s) { s.remove(QLatin1String(key)); };
}

// Makes the edit to the group's keys in the file, written before it returns.
inline void editSettings(const QString &file, const char *group, const SettingsEdit &edit) {
    QSettings raw(file, QSettings::IniFormat);
    raw.beginGroup(QLatin1String(group));
    edit(raw);
    raw.endGroup();
    raw.sync();
}

Q_DECLARE_METATYPE(SettingsEdit)
