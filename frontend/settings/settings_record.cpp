// SPDX-License-Identifier: MIT
// Reading the settings record once, and writing its changes.
#include "frontend/settings/settings_record.h"

#include "frontend/settings/settings_file.h"

#include <QFile>
#include <QSettings>

#include <algorithm>

namespace {

const QString kRecentGamesKey = QStringLiteral("recentGames/files");
const QString kZoomKey = QStringLiteral("view/zoom");
const QString kPictureFolderKey = QStringLiteral("captures/folder");
const QString kReloadOnChangeKey = QStringLiteral("game/reloadOnChange");
const QString kFastForwardSpeedKey = QStringLiteral("game/fastForwardSpeed");
const QString kRewindSecondsKey = QStringLiteral("rewind/seconds");
const QString kRewindFollowerKey = QStringLiteral("rewind/follower");

// Text in any encoding has none of these; what has them was not written as settings.
bool isControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f') ||
           byte == 0x7F;
}

// A group without entries holds nothing saved.
template <typename Value>
Expected<std::optional<Value>, QString>
readGroup(QSettings &settings, const QString &group,
          Expected<std::optional<Value>, QString> (*read)(QSettings &)) {
    settings.beginGroup(group);
    Expected<std::optional<Value>, QString> saved = std::optional<Value>();
    if (!settings.allKeys().isEmpty())
        saved = read(settings);
    settings.endGroup();
    return saved;
}

} // namespace

SettingsRecord::SettingsRecord() : file_(std::make_unique<SettingsFile>()) {
    read();
}

SettingsRecord::SettingsRecord(const QString &iniFile)
    : file_(std::make_unique<SettingsFile>(iniFile)) {
    read();
}

SettingsRecord::SettingsRecord(ForThisRun) {}

SettingsRecord::~SettingsRecord() = default;

QString SettingsRecord::location() const {
    return file_ ? file_->location() : QString();
}

void SettingsRecord::read() {
    // What cannot be read is told once, with the keys; the pad buttons keep their defaults.
    if (const QString problem = file_->problem(); !problem.isEmpty()) {
        keyMap_ = failure(problem);
        return;
    }
    if (!file_->path().isEmpty()) {
        QFile file(file_->path());
        if (file.open(QIODevice::ReadOnly)) {
            // The INI reader takes most junk for a file without entries, and would say nothing.
            const QByteArray bytes = file.readAll();
            if (std::any_of(bytes.begin(), bytes.end(), isControl)) {
                keyMap_ = failure(QStringLiteral("it is not a text file"));
                leftAlone_ = true;
                return;
            }
        }
    }
    const Expected<QSettings *, QString> readable = file_->readable();
    if (!readable) {
        keyMap_ = failure(readable.error());
        padMaps_ = failure(readable.error());
        return;
    }
    QSettings &settings = **readable;
    keyMap_ = readGroup(settings, kKeyMapGroup, &readKeyMapGroup);
    padMaps_ = readGroup(settings, kPadMapGroup, &readPadMapGroup);
    leftAlone_ = !keyMap_ || !padMaps_;
    // A single entry comes back from an INI file as plain text rather than a list.
    const QVariant games = settings.value(kRecentGamesKey);
    recentGames_ =
        games.typeId() == QMetaType::QString ? QStringList{games.toString()} : games.toStringList();
    zoom_ = settings.value(kZoomKey).toInt();
    pictureFolder_ = settings.value(kPictureFolderKey).toString();
    reloadOnChange_ = settings.value(kReloadOnChangeKey).toBool();
    fastForwardSpeed_ = settings.value(kFastForwardSpeedKey, -1).toInt();
    rewindSeconds_ = settings.value(kRewindSecondsKey).toInt();
    rewindFollower_ = settings.value(kRewindFollowerKey, true).toBool();
}

Expected<void, QString> SettingsRecord::write(const std::function<void(QSettings &)> &change) {
    if (!file_)
        return {};
    return file_->write(change);
}

void SettingsRecord::writeAsFarAsItGoes(const std::function<void(QSettings &)> &change) {
    // Only the keys and the pad buttons are worth a word when they cannot be kept: the rest
    // lasts for the run either way.
    if (!leftAlone_)
        static_cast<void>(write(change));
}

Expected<void, QString> SettingsRecord::saveKeyMap(const KeyMap &map) {
    keyMap_ = std::optional(map);
    leftAlone_ = false;
    return write([&](QSettings &settings) {
        SettingsFile::replaceGroup(settings, kKeyMapGroup, kKeyMapVersion,
                                   [&](QSettings &group) { writeKeyMapGroup(group, map); });
    });
}

Expected<void, QString> SettingsRecord::savePadMaps(const PadButtonMaps &maps) {
    padMaps_ = std::optional(maps);
    leftAlone_ = false;
    return write([&](QSettings &settings) {
        SettingsFile::replaceGroup(settings, kPadMapGroup, kPadMapVersion,
                                   [&](QSettings &group) { writePadMapGroup(group, maps); });
    });
}

void SettingsRecord::saveRecentGames(const QStringList &games) {
    recentGames_ = games;
    writeAsFarAsItGoes([&](QSettings &settings) {
        if (games.isEmpty())
            settings.remove(kRecentGamesKey);
        else
            settings.setValue(kRecentGamesKey, games);
    });
}

void SettingsRecord::saveZoom(int zoom) {
    zoom_ = zoom;
    writeAsFarAsItGoes([&](QSettings &settings) { settings.setValue(kZoomKey, zoom); });
}

void SettingsRecord::savePictureFolder(const QString &folder) {
    pictureFolder_ = folder;
    writeAsFarAsItGoes([&](QSettings &settings) { settings.setValue(kPictureFolderKey, folder); });
}

void SettingsRecord::saveFastForwardSpeed(int speed) {
    const bool changed = speed != fastForwardSpeed_;
    fastForwardSpeed_ = speed;
    writeAsFarAsItGoes(
        [&](QSettings &settings) { settings.setValue(kFastForwardSpeedKey, speed); });
    // Told once written: a listener that reads the file finds the new value there.
    if (changed)
        fastForwardSpeedListeners_.tell(speed);
}

void SettingsRecord::saveReloadOnChange(bool on) {
    const bool changed = on != reloadOnChange_;
    reloadOnChange_ = on;
    writeAsFarAsItGoes([&](QSettings &settings) { settings.setValue(kReloadOnChangeKey, on); });
    if (changed)
        reloadOnChangeListeners_.tell(on);
}

Listening SettingsRecord::listenToReloadOnChange(std::function<void(bool)> listener) {
    return reloadOnChangeListeners_.listen(
        [listener = std::move(listener)](const bool &on) { listener(on); });
}

Listening SettingsRecord::listenToFastForwardSpeed(std::function<void(int)> listener) {
    return fastForwardSpeedListeners_.listen(
        [listener = std::move(listener)](const int &speed) { listener(speed); });
}
