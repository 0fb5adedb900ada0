// SPDX-License-Identifier: MIT
// The game file watcher against real files rewritten the ways that editors and tools do.
#include "frontend/reload/game_file_watcher.h"
#include "tests/reload/game_bytes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/timed_steps.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>

namespace {

using std::chrono::milliseconds;
constexpr milliseconds kSettle{300};
constexpr int kBound = 15000; // ms; generous, for a busy machine

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes through a temporary file in the same folder, renamed over the target, as gtasm does.
void renameIntoPlace(const QString &path, const QByteArray &bytes) {
    const QString temporary = path + QStringLiteral(".tmp");
    writeFile(temporary, bytes);
    std::filesystem::rename(temporary.toStdString(), path.toStdString());
}

// Writes bytes into the file in place, a piece at a time, as a slow writer does.
std::vector<std::function<void()>> inPieces(const QString &path, const QByteArray &bytes,
                                            int pieces) {
    std::vector<std::function<void()>> steps;
    const qsizetype piece = (bytes.size() + pieces - 1) / pieces;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        steps.push_back([path, chunk = bytes.mid(at, piece), first = at == 0] {
            QFile f(path);
            if (f.open(first ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::Append))
                f.write(chunk);
        });
    }
    return steps;
}

} // namespace

class GameFileWatcherTest : public QObject {
    Q_OBJECT
  private:
    TempFolder dir_;
    QString game_;
    QByteArray loaded_ = gameBytes(4, 8, 'a');

    // Each reload, with the file's bytes at that moment.
    struct Reloads {
        QList<QByteArray> seen;
        QSignalSpy waiting;
        Reloads(GameFileWatcher &watcher, const QString &path)
            : waiting(&watcher, &GameFileWatcher::waitingForCompleteFile) {
            QObject::connect(&watcher, &GameFileWatcher::reloadNow, &watcher,
                             [this, path] { seen.append(readFile(path)); });
        }
    };

  private slots:
    void init() {
        game_ = QString::fromStdString(dir_ / "game.gtbin");
        writeFile(game_, loaded_);
    }

    void slowWriterInPlaceReloadsOnceWhenWhole() {
        GameFileWatcher watcher({kSettle, milliseconds(1000)},
                                GameFileWatcher::Source::SystemEvents);
        watcher.watch(game_);
        Reloads reloads(watcher, game_);
        // Pieces 100 ms apart, fewer than the settle time; a busy machine may stretch a pause
        // beyond it, which then meets the header's size check.
        const QByteArray game = gameBytes(200, 100, 'b');
        Steps writer(milliseconds(100), inPieces(game_, game, 8));
        QTRY_COMPARE_WITH_TIMEOUT(reloads.seen.size(), 1, kBound);
        QVERIFY(writer.done());
        QCOMPARE(reloads.seen[0], game);
    }

    // Each rewrite ends with the file whole; every one of them must lead to exactly one reload.
    void rewrites_data() {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("kind");
        for (auto [source, name] : {std::pair{GameFileWatcher::Source::SystemEvents, "events"},
                                    std::pair{GameFileWatcher::Source::PollingOnly, "polling"}}) {
            const QByteArray s(name);
            QTest::newRow(s + ", renamed into place") << int(source) << 0;
            QTest::newRow(s + ", copied over") << int(source) << 1;
            QTest::newRow(s + ", renamed, then rewritten in place") << int(source) << 2;
            QTest::newRow(s + ", gone for a while, written anew") << int(source) << 3;
            QTest::newRow(s + ", several saves in a burst") << int(source) << 4;
        }
    }
    void rewrites() {
        QFETCH(int, source);
        QFETCH(int, kind);
        GameFileWatcher watcher({kSettle, milliseconds(50)}, GameFileWatcher::Source(source));
        watcher.watch(game_);
        QCOMPARE(watcher.isPolling(), source == int(GameFileWatcher::Source::PollingOnly));
        Reloads reloads(watcher, game_);
        const QByteArray final = gameBytes(6, 3, 'z');
        const QString copy = QString::fromStdString(dir_ / "built.gtbin");
        std::vector<std::function<void()>> steps;
        switch (kind) {
        case 0:
            steps = {[&] { renameIntoPlace(game_, final); }};
            break;
        case 1:
            writeFile(copy, final);
            // Over the same file, as cp does: its inode stays. (Not std::filesystem::copy_file
            // with overwrite_existing, which MinGW's GCC 12 refuses with "File exists".)
            steps = {[&] { writeFile(game_, readFile(copy)); }};
            break;
        case 2: {
            // The watch on the file must move to the new one, or the in-place writes go unseen.
            renameIntoPlace(game_, gameBytes(1, 0));
            QTRY_COMPARE_WITH_TIMEOUT(reloads.seen.size(), 1, kBound);
            steps = inPieces(game_, final, 4);
            break;
        }
        case 3:
            // Gone for two settle times: waited for, not reported.
            steps = {[&] { QFile::remove(game_); },   [] {}, [] {}, [] {}, [] {}, [] {}, [] {},
                     [&] { writeFile(game_, final); }};
            break;
        case 4:
            steps = {[&] { renameIntoPlace(game_, gameBytes(1, 0, 'x')); },
                     [&] { renameIntoPlace(game_, gameBytes(2, 0, 'y')); },
                     [&] { renameIntoPlace(game_, final); }};
            break;
        }
        const int before = int(reloads.seen.size());
        Steps writer(milliseconds(100), steps);
        QTRY_COMPARE_WITH_TIMEOUT(int(reloads.seen.size()), before + 1, kBound);
        QVERIFY(writer.done());
        QCOMPARE(reloads.seen.last(), final);
        // Still on system events: the watch followed the file to its new inode.
        QCOMPARE(watcher.isPolling(), source == int(GameFileWatcher::Source::PollingOnly));

        // A half-written file after that settles without a reload; by then any second reload of
        // the rewrite above would have come.
        writeFile(game_, final.left(40));
        QVERIFY(reloads.waiting.wait(kBound));
        QCOMPARE(int(reloads.seen.size()), before + 1);
    }

    void otherFilesInTheFolderChangeNothing() {
        GameFileWatcher watcher({kSettle, milliseconds(1000)},
                                GameFileWatcher::Source::SystemEvents);
        watcher.watch(game_);
        Reloads reloads(watcher, game_);
        const QString other = QString::fromStdString(dir_ / "other.gtbin");
        writeFile(other, gameBytes(1, 0));
        renameIntoPlace(other, gameBytes(2, 0));
        QFile::remove(QString::fromStdString(dir_ / "game.gtasm"));
        writeFile(QString::fromStdString(dir_ / "game.gtasm"), "mov r1, 1\n");
        // Then the game file, left half written, as the point up to which nothing may happen.
        QTimer::singleShot(kSettle / 2, [this] { writeFile(game_, loaded_.left(33)); });
        QVERIFY(reloads.waiting.wait(kBound));
        QCOMPARE(reloads.seen.size(), 0);
    }
};

QTEST_GUILESS_MAIN(GameFileWatcherTest)
#include "game_file_watcher_test.moc"
