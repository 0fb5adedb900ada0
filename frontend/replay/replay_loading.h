// SPDX-License-Identifier: MIT
// Opening a recording for playback: the file read as a stream and checked whole, and its game found
// and checked by its SHA-256, with one message for the user when anything is wrong.
#pragma once

#include "base/expected.h"
#include "frontend/replay/replay_format.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>

struct LoadedReplay {
    Replay replay;
    std::string gamePath; // as the library is handed it
    // The game's SHA-256 differs and force let it through.
    bool otherGame = false;
    // For the user, when the recording was cut short: where it ends.
    QString note;
};

// Asked for the recording's game when it is in none of the places looked at (the window shows
// the Open dialog): the path chosen, or empty when the user declined.
using AskForGame = std::function<QString(const QString &gameName, const QStringList &lookedAt)>;

// gamePath is the game named by the user, or empty for the recording's own: looked for where it
// was recorded, then beside the recording (recordedGamePlaces), then asked for. A game with
// another SHA-256 is refused unless force is set. The error is a message for the user.
Expected<LoadedReplay, QString> loadReplay(const QString &replayPath, const std::string &gamePath,
                                           bool force, const AskForGame &askForGame = {});

// Where a recording's own game is looked for, in order: the paths recorded (a relative one
// from the recording's folder), then the game's name beside the recording.
QStringList recordedGamePlaces(const QString &replayPath, const Replay &replay);
