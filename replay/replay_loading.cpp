// SPDX-License-Identifier: MIT
// Opening a recording for playback.
#include "replay/replay_loading.h"

#include "replay/game_digest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

LoadedReplay loadReplay(const QString &replayPath, const std::string &gamePath, bool force) {
    LoadedReplay loaded;
    QFile file(replayPath);
    if (!file.open(QIODevice::ReadOnly)) {
        loaded.error = QStringLiteral("cannot read the recording %1").arg(replayPath);
        return loaded;
    }
    // One byte more than any recording may have, so that the reader sees it is too large.
    const QByteArray bytes = file.read(qint64(kMaxReplayBytes) + 1);
    ReplayParse parsed =
        parseReplay(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!parsed.replay) {
        loaded.error =
            replayPath + QStringLiteral(": ") + QString::fromStdString(parsed.error.text());
        return loaded;
    }
    loaded.gamePath = gamePath.empty()
                          ? QFileInfo(replayPath)
                                .dir()
                                .filePath(QString::fromStdString(parsed.replay->gameName))
                                .toLocal8Bit()
                                .toStdString()
                          : gamePath;
    const QString game = QString::fromLocal8Bit(loaded.gamePath.c_str());
    const std::optional<std::string> digest = gameFileSha256(game);
    if (!digest) {
        loaded.error = QStringLiteral("cannot read the game %1").arg(game);
        return loaded;
    }
    loaded.otherGame = *digest != parsed.replay->gameSha256;
    if (loaded.otherGame && !force) {
        loaded.error = QStringLiteral("%1 is not the game that was recorded (its SHA-256 is %2, "
                                      "the recording's %3); --force plays it all the same")
                           .arg(game, QString::fromStdString(*digest),
                                QString::fromStdString(parsed.replay->gameSha256));
        return loaded;
    }
    loaded.replay = std::move(parsed.replay);
    return loaded;
}
