// SPDX-License-Identifier: MIT
// Checking many recordings in one run, for a game's CI: each one played back headless and
// checked, picture by picture, also when the game's SHA-256 changed (a rebuilt game is the
// point of the check), by a process of its own (the library keeps one game per process), several at
// once, one line per recording in the order given, a count at the end and a JUnit XML report.
#pragma once

#include "base/expected.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

// One recording of a suite, or an entry that looks like one and cannot be checked.
struct SuiteEntry {
    std::filesystem::path path;
    QString shown;   // as printed: a name that is not valid UTF-8 with its bytes as \xNN
    QString refused; // why it is not checked (a link that leads nowhere, a FIFO, a folder)
};

// The recordings that paths name: a path as it is, a folder by every entry named *.gtreplay in
// it and in its folders (links to folders are not followed), sorted by name. Nothing that
// looks like a recording is left out: what cannot be checked comes with the reason, and is
// a failure. The error names a path that is not there, or a folder without any.
Expected<std::vector<SuiteEntry>, QString>
collectRecordings(const std::vector<std::filesystem::path> &paths);

// A path as a person reads it: a name that is not valid UTF-8 keeps its valid parts and shows
// every other byte as \xNN.
QString shownPath(const std::filesystem::path &path);

// How one check ended.
struct RecordingCheck {
    QString recording; // as shown
    int status = -1;   // the exit status; -1 when the process did not exit by itself
    QString out;       // its standard output
    QString err;       // its standard error
    double seconds = 0;

    // Never finished: a stop signal ended the suite first.
    bool notRun = false;

    bool passed() const { return status == 0 && !notRun; }
    bool failed() const { return !passed() && !notRun; }
    // The line printed for it: "ok" or "FAIL", the recording, and the summary or the reason.
    QString line() const;
    // Why it failed in a few lines: the first differing step and the pictures' files, or what
    // the playback said.
    QString reason() const;
    // Where the check saves the panel's pictures at a difference: beside the recording.
    static QString picturePrefix(const QString &recording);
};

// The JUnit XML report: one test case per recording.
QByteArray junitReport(const std::vector<RecordingCheck> &checks, double seconds);

struct SuiteOptions {
    QString program;   // the simulator itself, run once per recording
    unsigned jobs = 1; // processes at once
    QString game;      // the game for every recording; empty: each one's own beside it
    std::optional<QString> junit;
    double timeout = 600; // seconds each check may take
    // Asked once before the checks start, to call stop in the event loop (context's) with the
    // number of a stop signal when one comes: the checks running then are ended, none more
    // starts, and what finished is reported.
    std::function<void(QObject *context, std::function<void(int signal)> stop)> whenStopped;
};

// The status of a check whose library cannot be loaded or hosted, and so of the suite.
inline constexpr int kSuiteLibraryUnusable = 3;

// Runs the checks and prints as described above, the last line "N passed, M failed". Returns
// the exit status: 0 when all passed, 1 when any failed, 2 when the paths or the report are
// wrong, 3 when a check could not load or host the library, 128 + N when signal N stopped it.
int runRecordingSuite(const std::vector<std::filesystem::path> &paths, const SuiteOptions &options,
                      std::FILE *out, std::FILE *err);
