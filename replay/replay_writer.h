// SPDX-License-Identifier: MIT
// Writes a replay file line by line as the calls happen, so that a recording cut short by a
// crash still holds everything up to it (and is recognised as cut short when read).
#pragma once

#include "replay/replay_format.h"

#include <filesystem>
#include <fstream>
#include <string>

class ReplayWriter {
  public:
    // Creates (or replaces) the file and writes the header; false, with error() saying why,
    // when the file cannot be written.
    bool open(const std::filesystem::path &path, const std::string &gameName,
              const std::string &gameSha256);
    bool isOpen() const { return out_.is_open(); }
    void add(const ReplayEvent &event);
    // Writes the end line and closes the file; false when anything could not be written.
    bool finish(std::uint64_t endStep);
    const std::string &error() const { return error_; }

  private:
    std::ofstream out_;
    std::filesystem::path path_;
    std::string error_;
};
