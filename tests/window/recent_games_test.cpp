// SPDX-License-Identifier: MIT
// The recent games list: newest first, no repeats, at most eight, and its round trip through
// the configuration.
#include "frontend/settings/settings_record.h"
#include "frontend/window/recent_games.h"
#include "tests/support/temp_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

namespace {
// As the list keeps them: absolute, which on Windows adds the current drive.
QStringList paths(std::initializer_list<const char *> names) {
    // Each name becomes an absolute path, so "a" gives /games/a.gtbin where there are no drive
    // letters. Expected lists built here compare equal to entries only if the list stores its
    // paths in that same form.
    QStringList list;
    for (const char *name : names)
        list << QFileInfo(QStringLiteral("/games/") + QLatin1String(name) +
                          QStringLiteral(".gtbin"))
                    .absoluteFilePath();
    return list;
}
} // namespace

// Drives the list twice over: in memory, where each row gives a starting list, one added path and
// the expected result, and through a settings file in a temporary folder. The file tests open a
// new record for each stage, so what a later stage reads has to come from what the earlier one
// wrote.
class RecentGamesTest : public QObject {
    Q_OBJECT
  private slots:
    void adding_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("to an empty list") << QStringList() << "/games/a.gtbin" << paths({"a"});
        QTest::newRow("goes to the top")
            << paths({"a", "b"}) << "/games/c.gtbin" << paths({"c", "a", "b"});
        QTest::newRow("one on the list moves up")
            << paths({"a", "b", "c"}) << "/games/c.gtbin" << paths({"c", "a", "b"});
        // The path reduces to /games/b.gtbin, so b moves up instead of appearing a second time
        // under another spelling.
        QTest::newRow("the same file by another spelling")
            << paths({"a", "b"}) << "/games/./x/../b.gtbin" << paths({"b", "a"});
        // Nine distinct games against a limit of eight: 9 goes in front and 8, the last, is
        // dropped.
        QTest::newRow("the oldest falls off a full list")
            << paths({"1", "2", "3", "4", "5", "6", "7", "8"}) << "/games/9.gtbin"
            << paths({"9", "1", "2", "3", "4", "5", "6", "7"});
        // The added game already holds a place, so the count stays at eight. Trimming before the
        // old entry is taken out would lose a game here.
        QTest::newRow("a full list keeps all when one moves up")
            << paths({"1", "2", "3", "4", "5", "6", "7", "8"}) << "/games/8.gtbin"
            << paths({"8", "1", "2", "3", "4", "5", "6", "7"});
        QTest::newRow("an empty path is no game") << paths({"a"}) << "" << paths({"a"});
    }
    void adding() {
        QFETCH(QStringList, before);
        QFETCH(QString, added);
        QFETCH(QStringList, after);
        RecentGames games(before);
        games.add(added);
        QCOMPARE(games.entries(), after);
        // Calling front() needs a non-empty list, so a new row must expect at least one entry.
        QCOMPARE(games.last(), after.front());
    }

    void aRelativePathIsKeptAbsolute() {
        RecentGames games;
        games.add(QStringLiteral("games/pong.gtbin"));
        QCOMPARE(games.entries(),
                 QStringList{QDir::current().absoluteFilePath(QStringLiteral("games/pong.gtbin"))});
    }

    void savedListsAreCleanedOnLoad() {
        TempFolder dir;
        const QString file = QString::fromStdString(dir / "settings.ini");
        {
            // Written with plain QSettings, past the list's own checks, to get a list that add()
            // would not produce. The inner scope matters: the destructor of raw writes pending
            // changes to the file before the record below opens it.
            QSettings raw(file, QSettings::IniFormat);
            // Eleven entries: a comes twice and the last is empty. Nine distinct games remain, a
            // to i, and the limit of eight cuts i. The repeated a must not use up a place, or h
            // would be missing too.
            raw.setValue(QStringLiteral("recentGames/files"),
                         paths({"a", "b", "a", "c", "d", "e", "f", "g", "h", "i"}) << QString());
        }
        SettingsRecord record(file);
        QCOMPARE(RecentGames(record).entries(), paths({"a", "b", "c", "d", "e", "f", "g", "h"}));
    }

    // Every change is kept at once: the next start finds the list as it was left.
    void everyChangeIsKept() {
        TempFolder dir;
        const QString file = QString::fromStdString(dir / "settings.ini");
        {
            SettingsRecord record(file);
            RecentGames games(record);
            QCOMPARE(games.entries(), QStringList());
            games.add(paths({"a"}).front());
            games.add(paths({"b"}).front());
        }
        {
            SettingsRecord record(file);
            // Read straight from the record, without a RecentGames between, so this checks the
            // stored order itself: b was added last and comes first.
            QCOMPARE(record.recentGames(), paths({"b", "a"}));
            RecentGames(record).clear();
        }
        QCOMPARE(SettingsRecord(file).recentGames(), QStringList());
    }
};

QTEST_APPLESS_MAIN(RecentGamesTest)
#include "recent_games_test.moc"
