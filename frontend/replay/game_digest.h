// SPDX-License-Identifier: MIT
// The SHA-256 of a game file, which a recording keeps so that a playback knows it runs the
// same game.
#pragma once

#include "base/expected.h"

#include <QString>

#include <string>

// Whether path names a regular file (through links): a FIFO, a device or a folder is refused
// before anything reads it, since reading one might never end.
Expected<void, QString> checkGameFile(const QString &path);
// The same for any file the run reads, which the message calls what ("the recording").
Expected<void, QString> checkInputFile(const QString &path, const QString &what);

// 64 lower-case hex digits, or why the file cannot be read.
Expected<std::string, QString> gameFileSha256(const QString &path);
