// SPDX-License-Identifier: MIT
// Opening a recording for playback: the file read and checked whole, and its game found and
// checked by its SHA-256, with one message for the user when anything is wrong.
#pragma once

#include "replay/replay_format.h"

#include <QString>

#include <optional>
#include <string>

struct LoadedReplay {
    std::optional<Replay> replay;
    std::string gamePath; // as the library is handed it
    QString error;        // when there is no replay
    // The game's SHA-256 differs and force let it through.
    bool otherGame = false;
};

// gamePath is the game named by the user, or empty for the recording's own, looked for by name
// beside the recording. A game with another SHA-256 is refused unless force is set.
LoadedReplay loadReplay(const QString &replayPath, const std::string &gamePath, bool force);
