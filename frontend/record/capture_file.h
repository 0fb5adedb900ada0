// SPDX-License-Identifier: MIT
// Names for saved pictures and recordings: time-stamped, and never the name of a file that is
// already there; and what to tell the user when such a file cannot be written.
#pragma once

#include "frontend/record/new_file.h"

#include <QString>
#include <QStringList>

#include <system_error>
#include <vector>

struct NewCaptureFiles {
    std::vector<NewFile> files; // one per ending, open and empty, in the order given
    QStringList paths;          // their paths; both empty on failure
    QString error;
};

// Creates one new, empty file per ending (".png", "@3x.png", ".gif") under one stem in folder
// (see captureStem()) and keeps it open for writing. When any of the names is taken, "-2", "-3",
// ... follow the stem. Existing files and links are never opened, so nothing is replaced or written
// through, even when it appears meanwhile.
NewCaptureFiles createCaptureFiles(const QString &folder, const QString &stem,
                                   const QStringList &endings, Disk &disk = Disk::real());

// A path as the system spells it.
std::filesystem::path systemPath(const QString &path);
QString qtPath(const std::filesystem::path &path);

// Why the file at path could not be written, as the end of a sentence: a full disk is named
// with the folder, anything else with the file and the system's reason.
QString writeProblem(const std::error_code &error, const QString &path);
