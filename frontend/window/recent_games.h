// SPDX-License-Identifier: MIT
// The games opened last, most recent first, for File/Open Recent: the rules of the list, kept in
// the settings record after every change.
#pragma once

#include <QString>
#include <QStringList>

class SettingsRecord;

class RecentGames {
  public:
    static constexpr int kMaxEntries = 8;

    // Entries as saved: empty ones and repeats are left out, and only the first kMaxEntries
    // count.
    explicit RecentGames(const QStringList &entries = {});
    // The list the record holds, saved there after every change. The record must outlive this.
    explicit RecentGames(SettingsRecord &kept);

    // A game just opened goes to the top; when it was on the list already it moves there, and
    // the oldest entry falls off a full list. Paths are kept absolute and clean, so that the
    // list works whatever the current folder is later.
    void add(const QString &path);
    void clear();

    const QStringList &entries() const { return entries_; }
    // The newest entry, or empty.
    QString last() const { return entries_.isEmpty() ? QString() : entries_.front(); }

    // The same file, as the list compares its entries.
    static QString normalized(const QString &path);

  private:
    void keep();

    QStringList entries_;
    SettingsRecord *kept_ = nullptr;
};
