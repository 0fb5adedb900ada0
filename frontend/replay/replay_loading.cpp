// SPDX-License-Identifier: MIT
// Opening a recording for playback.
#include "frontend/replay/replay_loading.h"

#include "frontend/replay/game_digest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

// The first place that holds the recorded game (its SHA-256 the recorded one), else the first
// that holds a file of that name (for --force, or the message that it is another game), else
// the user's choice.
Expected<QString, QString> findRecordedGame(const QString &replayPath, const Replay &replay,
                                            const AskForGame &askForGame) {
    // The order matters: the first place whose digest matches wins, so a path recorded with the
    // game is tried before the copy beside the recording.
    const QStringList places = recordedGamePlaces(replayPath, replay);
    std::optional<QString> firstThere;
    for (const QString &place : places) {
        // Anything there counts, a device too: the check that follows names what is wrong with it.
        if (!QFileInfo::exists(place))
            continue;
        if (!firstThere)
            firstThere = place;
        // A place that exists but gives no digest is passed over here, yet it stays in firstThere,
        // so loadReplay() can report why it could not be read.
        const Expected<std::string, QString> digest = gameFileSha256(place);
        if (digest && *digest == replay.gameSha256)
            return place;
    }
    // A file that is there but does not match comes before the question: askForGame is called only
    // when none of the places exists.
    if (firstThere)
        return *firstThere;
    const QString name = QString::fromStdString(replay.gameName);
    // An empty std::function tests false and throws when called, and loadReplay() passes one by
    // default, so a caller without a window goes straight to the message below.
    if (askForGame) {
        const QString chosen = askForGame(name, places);
        if (!chosen.isEmpty())
            return chosen;
    }
    QStringList shown;
    for (const QString &place : places)
        shown << QDir::toNativeSeparators(place);
    // The three texts go in with one arg() call, so a "%1" inside a file name is not taken for a
    // marker by a later replacement.
    return failure(QStringLiteral("cannot find the game %1 of the recording %2: it is not at %3; "
                                  "name the game after the recording, or put it beside the "
                                  "recording")
                       .arg(name, QDir::toNativeSeparators(replayPath),
                            shown.join(QStringLiteral(", nor at "))));
}

} // namespace

QStringList recordedGamePlaces(const QString &replayPath, const Replay &replay) {
    const QDir folder = QFileInfo(replayPath).absoluteDir();
    QStringList places;
    // Cleaning comes before the duplicate test, so two spellings of one path compare equal: for a
    // recording in /r/x, "../x/a.gtbin" and the name a.gtbin both become /r/x/a.gtbin, and the
    // game is hashed once.
    const auto add = [&places](const QString &path) {
        const QString clean = QDir::cleanPath(path);
        if (!clean.isEmpty() && !places.contains(clean))
            places << clean;
    };
    for (const std::string &path : replay.gamePaths) {
        const QString recorded = QString::fromStdString(path);
        add(QFileInfo(recorded).isAbsolute() ? recorded : folder.filePath(recorded));
    }
    add(folder.filePath(QString::fromStdString(replay.gameName)));
    return places;
}

Expected<LoadedReplay, QString> loadReplay(const QString &replayPath, const std::string &gamePath,
                                           bool force, const AskForGame &askForGame) {
    QFile file(replayPath);
    if (!file.open(QIODevice::ReadOnly))
        return failure(
            QStringLiteral("cannot read the recording %1: %2").arg(replayPath, file.errorString()));
    // Read as it goes: only the events are held, never the whole text.
    bool unreadable = false;
    // QFile::read() gives -1 on failure, which the parser's size_t cannot carry: it is handed on
    // as 0, the end of the file, and remembered in unreadable.
    Expected<Replay, ReplayError> parsed = parseReplay([&](char *into, std::size_t most) {
        const qint64 got = file.read(into, qint64(most));
        unreadable = unreadable || got < 0;
        return got > 0 ? std::size_t(got) : 0;
    });
    // This stands before the look at parsed, since a read that fails midway looks to the parser
    // like a recording cut short and could otherwise be played as one.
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
    if (loaded.gamePath.empty()) {
        Expected<QString, QString> found = findRecordedGame(replayPath, loaded.replay, askForGame);
        if (!found)
            return failure(found.error());
        loaded.gamePath = found->toStdString();
    }
    const QString game = QString::fromStdString(loaded.gamePath);
    // The digest is taken even after a search that matched, because the path may also come from
    // the user or be a file that merely has the right name. A game that cannot be read is refused
    // with force too; force lets through only a differing digest.
    const Expected<std::string, QString> digest = gameFileSha256(game);
    if (!digest)
        return failure(digest.error());
    loaded.otherGame = *digest != loaded.replay.gameSha256;
    if (loaded.otherGame && !force)
        return failure(QStringLiteral("%1 is not the game that was recorded (its SHA-256 is %2, "
                                      "the recording's %3); --force plays it all the same")
                           .arg(game, QString::fromStdString(*digest),
                                QString::fromStdString(loaded.replay.gameSha256)));
    return loaded;
}
