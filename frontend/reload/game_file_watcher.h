// SPDX-License-Identifier: MIT
// Watches the running game's file and says when it has been rewritten and is ready to be
// loaded again.
#pragma once

#include "frontend/reload/settle_rule.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

// A game file is rewritten in many ways: in place by a slow writer, through a temporary file
// renamed over it (gtasm, most editors), by a copy, or by deleting it and writing it anew. The
// watcher waits until the file is "complete", which means both of:
//  - settled: its size, modification time, change time and inode have stayed the same for the
//    settle time (400 ms unless told otherwise), so a writer that pauses between pieces for less
//    than that is waited for, and a burst of saves gives one reload;
//  - whole by its own header: a file that starts with the game header's magic must be at least
//    as long as the instruction count and data size in that header say, and an empty file or a
//    bare start of the header is never complete. Nothing else of the game is read: the front end
//    leaves games to the library, so a file in another format is judged by its settling alone.
// A file that is gone is waited for until it is back, never reported. Changes to other files in
// the folder lead to nothing.
//
// The file and its folder are both watched, because a file replaced by a rename is a new file
// that a watch on the old one never sees. Where the system refuses to watch them (no inotify,
// or its watch limit reached) the file is polled instead.
class GameFileWatcher : public QObject {
    Q_OBJECT
  public:
    struct Timing {
        std::chrono::milliseconds settle{400};
        std::chrono::milliseconds poll{1000}; // when the system cannot watch the file
    };
    enum class Source : std::uint8_t { SystemEvents, PollingOnly };

    explicit GameFileWatcher(QObject *parent = nullptr);
    GameFileWatcher(Timing timing, Source source, QObject *parent = nullptr);
    ~GameFileWatcher() override;

    // Starts watching path (made absolute now, so a later change of the current directory does
    // not matter); the file as it is now is taken as the one that is loaded.
    void watch(const QString &path);
    void stop();
    const QString &path() const { return path_; }
    bool isPolling() const { return pollTimer_.isActive(); }

  signals:
    // The file was rewritten, is complete and has settled: load it again. Not emitted again
    // until the file changes once more.
    void reloadNow();
    // The file has settled but is not completely written; emitted once per such state of it.
    void waitingForCompleteFile();

  private:
    void look();
    void keepWatching(const FileSnapshot &seen);

    Timing timing_;
    Source source_;
    QString path_;
    QString folder_;
    std::unique_ptr<QFileSystemWatcher> watcher_;
    std::unique_ptr<SettleRule> rule_;
    SettleRule::Verdict lastVerdict_ = SettleRule::Verdict::Idle;
    std::uint64_t watchedInode_ = 0;
    QElapsedTimer clock_;
    QTimer settleTimer_;
    QTimer pollTimer_;
};
