// SPDX-License-Identifier: MIT
// Opening a recording for playback.
#include "replay/replay_loading.h"

#include "replay/game_digest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Prepares a playback in three steps, each of which can end it with a message: the recording is
// parsed from a stream, the game's path is settled, and the game's SHA-256 is compared with the
// recorded one. A recording cut short is still accepted, with a note.
Expected<LoadedReplay, QString> loadReplay(const QString &replayPath, const std::string &gamePath,
                                           bool force) {
    QFile file(replayPath);
    if (!file.open(QIODevice::ReadOnly))
        return failure(
            QStringLiteral("cannot read the recording %1: %2").arg(replayPath, file.errorString()));
    // Read as it goes: only the events are held, never the whole text.
    bool unreadable = false;
    Expected<Replay, ReplayError> parsed = parseReplay([&](char *into, std::size_t most) {
        const qint64 got = file.read(into, qint64(most));
        unreadable = unreadable || got < 0;
        // The parser sees 0 both at the end of the file and on a failed read; unreadable keeps the
        // two apart.
        return got > 0 ? std::size_t(got) : 0;
    });
    // Tested before the parse result, since a read that failed midway would otherwise pass for a
    // damaged or cut recording.
    if (unreadable)
        return failure(
            QStringLiteral("cannot read the recording %1: %2").arg(replayPath, file.errorString()));
    if (!parsed)
        return failure(replayPath + QStringLiteral(": ") +
                       QString::fromStdString(parsed.error().text()));
    LoadedReplay loaded{std::move(*parsed), gamePath, false, {}};
    if (loaded.replay.cut)
        loaded.note = QStringLiteral("%1 was cut short after step %2 (it has no end line): it "
                                     "plays up to there")
                          .arg(replayPath)
                          .arg(loaded.replay.endStep);
    // For runs/a.gtreplay that names game.bin this gives runs/game.bin.
    if (loaded.gamePath.empty())
        loaded.gamePath = QFileInfo(replayPath)
                              .dir()
                              .filePath(QString::fromStdString(loaded.replay.gameName))
                              .toStdString();
    const QString game = QString::fromStdString(loaded.gamePath);
    const Expected<std::string, QString> digest = gameFileSha256(game);
    if (!digest)
        return failure(digest.error());
    // Kept in the result even when force lets the game through, so the caller can still tell.
    loaded.otherGame = *digest != loaded.replay.gameSha256;
    if (loaded.otherGame && !force)
        return failure(QStringLiteral("%1 is not the game that was recorded (its SHA-256 is %2, "
                                      "the recording's %3); --force plays it all the same")
                           .arg(game, QString::fromStdString(*digest),
                                QString::fromStdString(loaded.replay.gameSha256)));
    return loaded;
}
