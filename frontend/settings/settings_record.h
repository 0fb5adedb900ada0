// SPDX-License-Identifier: MIT
// The user's settings as one record: the keys, the pad buttons, the recent games, the zoom, the
// picture folder and whether a rewritten game reloads. The file is read and checked once, when
// the record is made, each group accepted or refused as a whole; every change is written through
// one place, and only while the file is a regular file whose groups were all accepted. Otherwise
// the changes last for the run. Whoever uses a setting that changes while the program runs (the
// reload choice, the fast-forward speed) listens to it and hears each change.
#pragma once

#include "base/expected.h"
#include "frontend/settings/setting_listeners.h"
#include "frontend/settings/settings_groups.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QSettings;
class SettingsFile;

class SettingsRecord {
  public:
    struct ForThisRun {};

    // The user's configuration, as the application's organisation and name place it.
    SettingsRecord();
    // An INI file of its own, for tests and tools. A link is followed: the file it points to is
    // read and written, and the link stays. Anything but a regular file is never read nor
    // replaced.
    explicit SettingsRecord(const QString &iniFile);
    // No file at all: nothing is read, and every change lasts for the run.
    explicit SettingsRecord(ForThisRun);
    ~SettingsRecord();
    SettingsRecord(const SettingsRecord &) = delete;
    SettingsRecord &operator=(const SettingsRecord &) = delete;

    // Where the settings are kept, to name in a report; empty for a run's own record.
    QString location() const;

    // As read at start, or as last saved.
    const SavedKeyMap &keyMap() const { return keyMap_; }
    const SavedPadMaps &padMaps() const { return padMaps_; }
    const QStringList &recentGames() const { return recentGames_; }
    int zoom() const { return zoom_; } // 0 when none was kept
    const QString &pictureFolder() const { return pictureFolder_; }
    bool reloadOnChange() const { return reloadOnChange_; }
    int fastForwardSpeed() const { return fastForwardSpeed_; } // -1 when none was kept
    int rewindSeconds() const { return rewindSeconds_; }       // 0 when none was kept
    // Going back starts from a second library that follows the game (rewind/follower): on
    // unless the file says false.
    bool rewindFollower() const { return rewindFollower_; }

    // Each replaces its group as a whole; fails, saying why, when it could not be written.
    Expected<void, QString> saveKeyMap(const KeyMap &map);
    Expected<void, QString> savePadMaps(const PadButtonMaps &maps);
    // Kept for the run whatever happens; a file that cannot take them is not worth a word.
    void saveRecentGames(const QStringList &games);
    void saveZoom(int zoom);
    void savePictureFolder(const QString &folder);
    void saveReloadOnChange(bool on);
    void saveFastForwardSpeed(int speed);

    // Heard after each change, with the new value; saving the value kept is no change. The
    // listener hears for as long as the Listening returned is kept.
    [[nodiscard]] Listening listenToReloadOnChange(std::function<void(bool on)> listener);
    [[nodiscard]] Listening listenToFastForwardSpeed(std::function<void(int speed)> listener);

  private:
    void read();
    Expected<void, QString> write(const std::function<void(QSettings &)> &change);
    void writeAsFarAsItGoes(const std::function<void(QSettings &)> &change);

    std::unique_ptr<SettingsFile> file_; // null for a run's own record
    SavedKeyMap keyMap_ = std::optional<KeyMap>();
    SavedPadMaps padMaps_ = std::optional<PadButtonMaps>();
    QStringList recentGames_;
    int zoom_ = 0;
    QString pictureFolder_;
    bool reloadOnChange_ = false;
    int fastForwardSpeed_ = -1;
    int rewindSeconds_ = 0;
    SettingListeners<bool> reloadOnChangeListeners_;
    SettingListeners<int> fastForwardSpeedListeners_;
    bool rewindFollower_ = true;
    // A file whose keys or pad buttons were refused is left for the user to look at: only a
    // change of those replaces what it holds.
    bool leftAlone_ = false;
};
