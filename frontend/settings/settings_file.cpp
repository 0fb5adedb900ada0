// SPDX-License-Identifier: MIT
// The settings file: its place, the regular-file check, and the settings opened on demand.
#include "frontend/settings/settings_file.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

// Guards access to one QSettings object, which stands either on a file or on the platform's own
// store. An empty file_ marks the latter: the object then exists from construction and there is no
// path to check. Otherwise it is created by the first call that passes problem(), and readable()
// and write() repeat that check every time before touching it.
SettingsFile::SettingsFile()
#ifndef _WIN32
    // Qt's own place for the application's settings, spelled out so that the file can be
    // checked before Qt opens it.
    : SettingsFile(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QLatin1Char('/') + QCoreApplication::organizationName() + QLatin1Char('/') +
                   QCoreApplication::applicationName() + QStringLiteral(".conf"))
#else
    : settings_(std::make_unique<QSettings>())
#endif
{
}

SettingsFile::SettingsFile(const QString &iniFile) : file_(iniFile) {}

// Defined here because the header only declares QSettings, and unique_ptr needs the complete type
// to delete it.
SettingsFile::~SettingsFile() = default;

QString SettingsFile::location() const {
    return file_.isEmpty() ? settings_->fileName() : file_;
}

QString SettingsFile::problem() const {
    if (file_.isEmpty())
        return {};
    // A path where nothing exists yet is no problem, so a first save can create the file.
    const QFileInfo info(file_);
    if (info.exists() && !info.isFile())
        return QStringLiteral("it is not a regular file");
    return {};
}

// Callers check problem() first. The object is kept for later calls and stays owned here, so the
// pointer must not outlive this SettingsFile.
QSettings *SettingsFile::opened() const {
    if (!settings_)
        settings_ = std::make_unique<QSettings>(file_, QSettings::IniFormat);
    return settings_.get();
}

Expected<QSettings *, QString> SettingsFile::readable() const {
    if (const QString why = problem(); !why.isEmpty())
        return failure(why);
    QSettings *settings = opened();
    // Picks up what other programs have changed on disk, and brings the status up to date before
    // it is tested.
    settings->sync();
    if (settings->status() != QSettings::NoError)
        return failure(QStringLiteral("the file cannot be read"));
    return settings;
}

Expected<void, QString> SettingsFile::write(const std::function<void(QSettings &)> &change) {
    if (const QString why = problem(); !why.isEmpty())
        return failure(why);
    QSettings &settings = *opened();
    change(settings);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return failure(QStringLiteral("the file cannot be written"));
    return {};
}

// Removal comes before beginGroup(), while the name still resolves from the outside; it also keeps
// stale entries from surviving, which a reader may refuse as unknown. The callback sees keys
// relative to the group and must close any group it opens.
void SettingsFile::replaceGroup(QSettings &settings, const QString &group, int version,
                                const std::function<void(QSettings &)> &write) {
    settings.remove(group);
    settings.beginGroup(group);
    settings.setValue(kVersionKey, version);
    write(settings);
    settings.endGroup();
}
