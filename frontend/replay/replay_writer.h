// SPDX-License-Identifier: MIT
// Writes a replay file as the calls happen, through the file just created for it: whole lines
// reach the file at least once a second while anything happens, so that a recording cut short
// by a crash or a kill still holds nearly everything up to it, and plays back that far.
#pragma once

#include "base/expected.h"
#include "frontend/record/new_file.h"
#include "frontend/replay/replay_format.h"

#include <QString>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class ReplayWriter {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    explicit ReplayWriter(Clock now = &std::chrono::steady_clock::now);

    // Takes the new, empty file and writes the header, with where the game is (gamePaths);
    // fails, saying why, when it cannot be written.
    Expected<void, QString> open(NewFile file, const std::string &gameName,
                                 const std::string &gameSha256,
                                 const std::vector<std::string> &gamePaths = {});
    bool isOpen() const { return open_; }
    void add(const ReplayEvent &event);
    // The library went back to an earlier step (a rewind): the lines of what it no longer did
    // go, the keys sent at that step or later and the pictures after it, and a comment says
    // where the play went on from. The file stays a recording the library could have made
    // by playing straight to where it stands.
    void cutBack(std::uint64_t step);
    // Writes what is waiting once a second has passed since the last write; also looks whether
    // the file is still there.
    void poll();
    // The first problem with the file (a full disk, the file or its folder deleted), as soon as
    // a write or a look found it; empty while all is well. Nothing is written after it.
    const QString &problem() const { return error_; }
    // Writes the end line and closes the file; fails, saying why, when anything could not be
    // written.
    Expected<void, QString> finish(std::uint64_t endStep);
    // Written where the library faulted inside its call, with the program about to end: what
    // waits, the comment and the end line, by the system's plain write and nothing that
    // allocates. True when all of it reached the file.
    bool writeLastWords(const char *comment, std::uint64_t endStep);
    // Closes the file as it stands, without an end line: after a problem, what was written
    // whole is kept and plays back.
    void abandon();
    // Removes the file: a recording that could not start leaves nothing behind.
    void discard();

  private:
    void flush();

    Clock now_;
    std::chrono::steady_clock::time_point lastFlush_{};
    NewFile file_;
    bool open_ = false;
    std::string pending_;
    QString error_;
    // Where the lines of each step and kind begin, in the order written: where to cut back to.
    struct LineMark {
        std::uint64_t step = 0;
        bool picture = false;
        std::uint64_t offset = 0;
    };
    std::vector<LineMark> marks_;
};
