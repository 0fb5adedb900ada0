// SPDX-License-Identifier: MIT
// Names for saved pictures and recordings: time-stamped, and never the name of a file that is
// already there.
#pragma once

#include "base/expected.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// "glowtile-YYYYMMDD-HHMMSS-mmm" in the time's own (local) zone.
QString captureStem(const QDateTime &when);

// Creates one new, empty file per ending (".png", "@3x.png", ".gif") under one stem in folder.
// When any of the names is taken, "-2", "-3", ... follow the stem. Existing files are never
// opened, so nothing is replaced, even by a file that appears meanwhile.
// Returns the paths, one per ending in the order given, or why they could not be made.
Expected<QStringList, QString> createCaptureFiles(const QString &folder, const QDateTime &when,
                                                  const QStringList &endings);
