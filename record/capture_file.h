// SPDX-License-Identifier: MIT
// Names for saved pictures and recordings: time-stamped, and never the name of a file that is
// already there.
#pragma once

#include <QString>
#include <QStringList>

struct NewCaptureFiles {
    QStringList paths; // one per ending, in the order given; empty on failure
    QString error;
};

// Creates one new, empty file per ending (".png", "@3x.png", ".gif") under one stem in folder
// (see captureStem()).
// When any of the names is taken, "-2", "-3", ... follow the stem. Existing files are never
// opened, so nothing is replaced, even by a file that appears meanwhile.
NewCaptureFiles createCaptureFiles(const QString &folder, const QString &stem,
                                   const QStringList &endings);
