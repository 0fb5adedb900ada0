// SPDX-License-Identifier: MIT
// The recent games list.
#include "frontend/window/recent_games.h"

#include "frontend/settings/settings_record.h"

#include <QDir>
#include <QFileInfo>

// Brings each path to one absolute, clean spelling before comparing, so a file written two ways
// takes one entry. add() and clear() end in keep(), which does nothing without a record; filling
// the list from saved entries writes nothing back.
RecentGames::RecentGames(const QStringList &entries) {
    for (const QString &entry : entries) {
        const QString path = normalized(entry);
        if (path.isEmpty() || entries_.contains(path))
            continue;
        entries_ << path;
        if (entries_.size() == kMaxEntries)
            break;
    }
}

RecentGames::RecentGames(SettingsRecord &kept) : RecentGames(kept.recentGames()) {
    kept_ = &kept;
}

void RecentGames::keep() {
    if (kept_)
        kept_->saveRecentGames(entries_);
}

void RecentGames::clear() {
    entries_.clear();
    keep();
}

QString RecentGames::normalized(const QString &path) {
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void RecentGames::add(const QString &path) {
    const QString entry = normalized(path);
    if (entry.isEmpty())
        return;
    // Removing before prepending moves a known game instead of repeating it: adding B to A, B, C
    // gives B, A, C.
    entries_.removeAll(entry);
    entries_.prepend(entry);
    while (entries_.size() > kMaxEntries)
        entries_.removeLast();
    keep();
}
