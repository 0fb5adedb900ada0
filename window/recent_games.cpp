// SPDX-License-Identifier: MIT
// The recent games list and its entries in the configuration.
#include "window/recent_games.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
// Keeps a short list of absolute paths, newest first, and carries it to and from QSettings.
// Loading goes through the constructor, so saved entries meet the same rules as added ones.
const QString kKey = QStringLiteral("recentGames/files");
} // namespace

RecentGames::RecentGames(const QStringList &entries) {
    for (const QString &entry : entries) {
        const QString path = normalized(entry);
        // Of two equal paths the first stays, being the more recent.
        if (path.isEmpty() || entries_.contains(path))
            continue;
        entries_ << path;
        if (entries_.size() == kMaxEntries)
            break;
    }
}

QString RecentGames::normalized(const QString &path) {
    if (path.isEmpty())
        return {};
    // Works on the text alone: /a/b/../c becomes /a/c, but a symbolic link and its target stay two
    // entries.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void RecentGames::add(const QString &path) {
    const QString entry = normalized(path);
    if (entry.isEmpty())
        return;
    // Taken out before it is put on top, so reopening a listed game pushes no other off a full
    // list.
    entries_.removeAll(entry);
    entries_.prepend(entry);
    while (entries_.size() > kMaxEntries)
        entries_.removeLast();
}

RecentGames loadRecentGames(const QSettings &settings) {
    // A single entry comes back from an INI file as plain text rather than a list.
    const QVariant value = settings.value(kKey);
    return RecentGames(value.typeId() == QMetaType::QString ? QStringList{value.toString()}
                                                            : value.toStringList());
}

bool saveRecentGames(QSettings &settings, const RecentGames &games) {
    if (games.entries().isEmpty())
        settings.remove(kKey);
    else
        settings.setValue(kKey, games.entries());
    // Writes now, so that status() can tell of a failed write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}
