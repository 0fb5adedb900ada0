// SPDX-License-Identifier: MIT
// Writes a replay file as the calls happen, through the file just created for it, so that a
// recording cut short by a crash still holds nearly everything up to it (and is recognised as
// cut short when read).
#pragma once

#include "base/expected.h"
#include "record/new_file.h"
#include "replay/replay_format.h"

#include <QString>

#include <string>

class ReplayWriter {
  public:
    // Takes the new, empty file and writes the header; fails, saying why, when it cannot be
    // written.
    Expected<void, QString> open(NewFile file, const std::string &gameName,
                                 const std::string &gameSha256);
    bool isOpen() const { return open_; }
    void add(const ReplayEvent &event);
    // Writes the end line and closes the file; fails, saying why, when anything could not be
    // written.
    Expected<void, QString> finish(std::uint64_t endStep);
    // Removes the file: a recording that could not start leaves nothing behind.
    void discard();

  private:
    void flush();

    NewFile file_;
    bool open_ = false;
    std::string pending_;
    QString error_;
};
