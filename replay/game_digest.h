// SPDX-License-Identifier: MIT
// The SHA-256 of a game file, which a recording keeps so that a playback knows it runs the
// same game.
#pragma once

#include <QString>

#include <optional>
#include <string>

// 64 lower-case hex digits, or nothing when the file cannot be read.
std::optional<std::string> gameFileSha256(const QString &path);
