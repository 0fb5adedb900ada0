// SPDX-License-Identifier: MIT
// Writing a replay file.
#include "replay/replay_writer.h"

bool ReplayWriter::open(const std::filesystem::path &path, const std::string &gameName,
                        const std::string &gameSha256) {
    path_ = path;
    error_.clear();
    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_) {
        error_ = "cannot write " + path.string();
        return false;
    }
    out_ << replayHeaderText(gameName, gameSha256);
    return true;
}

void ReplayWriter::add(const ReplayEvent &event) {
    if (out_.is_open())
        out_ << replayEventLine(event);
}

bool ReplayWriter::finish(std::uint64_t endStep) {
    if (!out_.is_open())
        return false;
    out_ << replayEndLine(endStep);
    out_.close();
    if (out_.fail()) {
        error_ = "could not write all of " + path_.string();
        return false;
    }
    return true;
}
