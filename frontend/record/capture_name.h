// SPDX-License-Identifier: MIT
// What saved pictures and recordings are called and where they go by default: the game's name
// and the time in the file's name, the user's pictures folder.
#pragma once

#include <QDateTime>
#include <QString>

// The part of a capture's name that says which game it shows: the game file's name without its
// ending, with anything a file name should not hold (separators, spaces, control characters)
// turned into dashes. "glowtile" when there is no game or nothing of its name is left.
QString captureGameName(const QString &gamePath);

// "<game>-YYYYMMDD-HHMMSS-mmm" in the time's own (local) zone.
QString captureStem(const QString &gamePath, const QDateTime &when);

// The folder named after the program inside the user's pictures folder, or inside the home
// folder where the desktop names no pictures folder.
QString defaultCaptureFolder(const QString &picturesFolder, const QString &homeFolder);
inline constexpr const char *kCaptureSubfolder = "GLOWtile Simulator";
