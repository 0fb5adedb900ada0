// SPDX-License-Identifier: MIT
// Opening a recording for playback: the file read as a stream and checked whole, and its game found
// and checked by its SHA-256, with one message for the user when anything is wrong.
#pragma once

#include "base/expected.h"
#include "replay/replay_format.h"

#include <QString>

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

// gamePath is the game named by the user, or empty for the recording's own, looked for by name
// beside the recording. A game with another SHA-256 is refused unless force is set. The error
// is a message for the user.
Expected<LoadedReplay, QString> loadReplay(const QString &replayPath, const std::string &gamePath,
                                           bool force);
