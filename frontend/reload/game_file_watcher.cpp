// SPDX-License-Identifier: MIT
// The game file watcher: system file events or polling feed looks at the file to the settle rule.
#include "frontend/reload/game_file_watcher.h"

#include "frontend/reload/game_file_check.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <span>
#include <utility>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#else
#include <QDateTime>
#endif

namespace {

using std::chrono::milliseconds;

// Takes one look at the file. A path that is missing or is no regular file gives the default
// snapshot, with none of its fields filled in.
FileSnapshot snapshotOf(const QString &path) {
    FileSnapshot s;
#ifdef Q_OS_LINUX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return s;
    constexpr std::int64_t kNsPerSecond = 1'000'000'000;
    s.size = static_cast<std::uint64_t>(st.st_size);
    // Widened to 64 bits before multiplying, so a narrower time type cannot overflow; 5 s and 250
    // ns become 5000000250.
    s.modifiedNs = std::int64_t(st.st_mtim.tv_sec) * kNsPerSecond + st.st_mtim.tv_nsec;
    s.changedNs = std::int64_t(st.st_ctim.tv_sec) * kNsPerSecond + st.st_ctim.tv_nsec;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
#else
    // Without an inode, the creation time tells a file renamed into place from the old one.
    const QFileInfo info(path);
    if (!info.isFile())
        return s;
    constexpr std::int64_t kNsPerMs = 1'000'000;
    s.size = static_cast<std::uint64_t>(info.size());
    // Qt gives milliseconds, scaled here to the unit of the Linux branch: 1500 ms becomes
    // 1500000000 ns. Two changes within one millisecond get the same time.
    s.modifiedNs = info.lastModified().toMSecsSinceEpoch() * kNsPerMs;
    s.changedNs = info.metadataChangeTime().toMSecsSinceEpoch() * kNsPerMs;
    s.inode = static_cast<std::uint64_t>(info.birthTime().toMSecsSinceEpoch());
#endif
    s.exists = true;
    // The head is checked against the size taken above, not against a newer one. When the file
    // cannot be opened, complete keeps its default.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray head = file.read(qint64(kGameFileHeadSize));
        s.complete =
            looksComplete(std::span(reinterpret_cast<const std::uint8_t *>(head.constData()),
                                    static_cast<std::size_t>(head.size())),
                          s.size);
    }
    return s;
}

} // namespace

GameFileWatcher::GameFileWatcher(QObject *parent)
    : GameFileWatcher(Timing{}, Source::SystemEvents, parent) {}

GameFileWatcher::GameFileWatcher(Timing timing, Source source, QObject *parent)
    : QObject(parent), timing_(timing), source_(source) {
    // Times given to the settle rule count from here, so they do not jump when the system's date
    // is changed.
    clock_.start();
    settleTimer_.setSingleShot(true);
    // Qt's default coarse timer may be off by about 5 percent, which could wake the look before
    // the settle time is over.
    settleTimer_.setTimerType(Qt::PreciseTimer);
    connect(&settleTimer_, &QTimer::timeout, this, &GameFileWatcher::look);
    pollTimer_.setInterval(timing_.poll);
    connect(&pollTimer_, &QTimer::timeout, this, &GameFileWatcher::look);
}

GameFileWatcher::~GameFileWatcher() = default;

// Starts afresh: the file as it is now becomes the state that the settle rule compares later looks
// with. When polling is chosen, watcher_ stays null and keepWatching() starts the poll timer
// instead.
void GameFileWatcher::watch(const QString &path) {
    stop();
    const QFileInfo info(path);
    path_ = info.absoluteFilePath();
    folder_ = info.absolutePath();
    const FileSnapshot loaded = snapshotOf(path_);
    rule_ = std::make_unique<SettleRule>(loaded, timing_.settle);
    lastVerdict_ = SettleRule::Verdict::Idle;
    if (source_ == Source::SystemEvents) {
        watcher_ = std::make_unique<QFileSystemWatcher>();
        // Every event, for the file or anything in its folder, is only a reason to look.
        connect(watcher_.get(), &QFileSystemWatcher::fileChanged, this, &GameFileWatcher::look);
        connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, this,
                &GameFileWatcher::look);
    }
    keepWatching(loaded);
}

// Dropping the rule is what turns look() into a no-op until the next watch(). Calling this with
// nothing watched does no harm.
void GameFileWatcher::stop() {
    settleTimer_.stop();
    pollTimer_.stop();
    watcher_.reset();
    rule_.reset();
    watchedInode_ = 0;
    path_.clear();
    folder_.clear();
}

// Renews lost watches and chooses between events and polling. Events suffice when the folder is
// watched and, if the file exists, the file too; a missing file needs only the folder, whose
// change reports its creation. If the folder itself is gone, polling runs until it can be watched
// again.
void GameFileWatcher::keepWatching(const FileSnapshot &seen) {
    bool watched = false;
    if (watcher_) {
        if (!watcher_->directories().contains(folder_) && QFileInfo(folder_).isDir())
            watcher_->addPath(folder_);
        // A file replaced by a rename is another inode: the old watch, if the system has not
        // dropped it yet, would only see the old file.
        const bool fileWatched = watcher_->files().contains(path_);
        if (seen.exists && (!fileWatched || seen.inode != watchedInode_)) {
            if (fileWatched)
                watcher_->removePath(path_);
            // After a failed addPath() the path is not in files(), so polling takes over and the
            // next look tries again.
            if (watcher_->addPath(path_))
                watchedInode_ = seen.inode;
        }
        watched = watcher_->directories().contains(folder_) &&
                  (!seen.exists || watcher_->files().contains(path_));
    }
    // A running poll timer is left alone, since start() would begin its interval anew and frequent
    // looks could keep putting the next poll off.
    if (watched)
        pollTimer_.stop();
    else if (!pollTimer_.isActive())
        pollTimer_.start();
}

// Every file event, poll and settle timeout ends up here. The watches are renewed before the
// verdict, so they are in place whatever a receiver of the signals does next.
void GameFileWatcher::look() {
    if (!rule_)
        return;
    const FileSnapshot seen = snapshotOf(path_);
    keepWatching(seen);
    const milliseconds now(clock_.elapsed());
    const SettleRule::Verdict verdict = rule_->observe(now, seen);
    // nextLook() is a point on clock_, not a delay: at 1000 ms with the next look at 1300 the
    // timer gets 300 ms, and a point already past gives 1 ms. Each look replaces the earlier
    // deadline.
    if (const auto next = rule_->nextLook())
        settleTimer_.start(std::max(*next - now, milliseconds(1)));
    else
        settleTimer_.stop();
    // Stored before the signals, so a receiver that calls watch() keeps the Idle set there.
    // Waiting is announced only on entering Incomplete: Incomplete, Incomplete, Idle, Incomplete
    // emits twice. Reload is emitted each time the rule returns it.
    const SettleRule::Verdict previous = std::exchange(lastVerdict_, verdict);
    if (verdict == SettleRule::Verdict::Reload)
        emit reloadNow();
    else if (verdict == SettleRule::Verdict::Incomplete && previous != verdict)
        emit waitingForCompleteFile();
}
