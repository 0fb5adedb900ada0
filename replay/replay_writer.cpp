// SPDX-License-Identifier: MIT
// Writing a replay file.
#include "replay/replay_writer.h"

#include "record/capture_file.h"

namespace {

// Lines go out in pieces of this size: a few writes a second at most, and little lost in a
// crash.
constexpr std::size_t kFlushBytes = 16 * 1024;

} // namespace

// Collects a recording's lines in pending_ and writes them in pieces. The header goes out at once,
// so an unwritable file shows before the game's first event. When that write fails the writer
// still counts as open, and the caller has to call discard.
Expected<void, QString> ReplayWriter::open(NewFile file, const std::string &gameName,
                                           const std::string &gameSha256) {
    file_ = std::move(file);
    open_ = file_.isOpen();
    error_.clear();
    if (!open_)
        return failure(QStringLiteral("the recording has no file to go to"));
    pending_ = replayHeaderText(gameName, gameSha256);
    flush();
    if (!error_.isEmpty())
        return failure(error_);
    return {};
}

void ReplayWriter::add(const ReplayEvent &event) {
    if (!open_)
        return;
    pending_ += replayEventLine(event);
    if (pending_.size() >= kFlushBytes)
        flush();
}

void ReplayWriter::flush() {
    // The first error stops all later writes and waits for finish to report it. The text is
    // dropped either way, so it can't pile up.
    if (open_ && error_.isEmpty())
        if (const auto written = file_.write(pending_.data(), pending_.size()); !written)
            error_ = writeProblem(written.error(), qtPath(file_.path()));
    pending_.clear();
}

Expected<void, QString> ReplayWriter::finish(std::uint64_t endStep) {
    if (!open_)
        return failure(QStringLiteral("no recording is running"));
    pending_ += replayEndLine(endStep);
    flush();
    // Cleared only after the flush, which writes nothing once this is false.
    open_ = false;
    // The file is closed even after a failed write, whose error is kept over this one.
    if (const auto closed = file_.close(); !closed && error_.isEmpty())
        error_ = writeProblem(closed.error(), qtPath(file_.path()));
    if (!error_.isEmpty())
        return failure(error_);
    return {};
}

void ReplayWriter::discard() {
    open_ = false;
    pending_.clear();
    file_.remove();
}
