// SPDX-License-Identifier: MIT
// Writing a replay file.
#include "frontend/replay/replay_writer.h"

#include "frontend/record/capture_file.h"
#include "frontend/shield/fault_words.h"

#include <QDir>

#include <algorithm>

namespace {

// Lines go out in pieces of this size or once a second, whichever comes first: a few writes a
// second at most, and at most a second lost in a crash.
constexpr std::size_t kFlushBytes = 16 * 1024;
constexpr std::chrono::seconds kFlushEvery{1};

} // namespace

ReplayWriter::ReplayWriter(Clock now) : now_(std::move(now)) {}

Expected<void, QString> ReplayWriter::open(NewFile file, const std::string &gameName,
                                           const std::string &gameSha256,
                                           const std::vector<std::string> &gamePaths) {
    file_ = std::move(file);
    open_ = file_.isOpen();
    error_.clear();
    if (!open_)
        return failure(QStringLiteral("the recording has no file to go to"));
    marks_.clear();
    pending_ = replayHeaderText(gameName, gameSha256, gamePaths);
    // The header goes out at once instead of waiting for the first event, so a file that cannot be
    // written fails the open.
    flush();
    if (!error_.isEmpty())
        return failure(error_);
    return {};
}

void ReplayWriter::add(const ReplayEvent &event) {
    if (!open_)
        return;
    const bool picture = event.kind == ReplayEventKind::Picture;
    // A mark is made only where the step or the kind changes. Its offset counts the bytes written
    // and those waiting: with 1000 in the file and 50 in pending_, the next line begins at 1050.
    if (marks_.empty() || marks_.back().step != event.step || marks_.back().picture != picture)
        marks_.push_back({event.step, picture, file_.size() + pending_.size()});
    pending_ += replayEventLine(event);
    if (pending_.size() >= kFlushBytes)
        flush();
    else
        poll();
}

void ReplayWriter::poll() {
    if (open_ && now_() - lastFlush_ >= kFlushEvery)
        flush();
}

void ReplayWriter::flush() {
    // Set even when nothing gets written, so poll waits a full second before the next look.
    lastFlush_ = now_();
    // After the first problem the waiting lines are dropped, which keeps pending_ from growing and
    // the first error from being replaced.
    if (!open_ || !error_.isEmpty()) {
        pending_.clear();
        return;
    }
    const QString path = qtPath(file_.path());
    // Looked at even with nothing waiting, so a quiet recording still notices that its file is
    // gone.
    if (file_.deleted())
        error_ =
            QStringLiteral("%1 was deleted, or its folder was").arg(QDir::toNativeSeparators(path));
    else if (const auto written = file_.write(pending_.data(), pending_.size()); !written)
        error_ = writeProblem(written.error(), path);
    pending_.clear();
}

void ReplayWriter::cutBack(std::uint64_t step) {
    if (!open_)
        return;
    // Keys reach the library between ticks, after the pictures of their step: what goes is one
    // stretch at the end.
    const auto cut = std::find_if(marks_.begin(), marks_.end(), [step](const LineMark &mark) {
        // A picture of the step itself stays but a key of it goes: cutting back to 10 keeps a
        // picture at 10 and removes a key at 10.
        return mark.picture ? mark.step > step : mark.step >= step;
    });
    if (cut != marks_.end()) {
        const std::uint64_t offset = cut->offset;
        // The cut lies in the text still waiting, so the file is left alone: with 1000 bytes
        // written and an offset of 1050, the first 50 waiting bytes stay.
        if (offset >= file_.size()) {
            pending_.resize(std::size_t(offset - file_.size()));
        } else {
            // The cut lies in the written part, so everything waiting comes after it and goes too.
            pending_.clear();
            if (const auto cutDone = file_.truncate(offset); !cutDone && error_.isEmpty())
                error_ = writeProblem(cutDone.error(), qtPath(file_.path()));
        }
        marks_.erase(cut, marks_.end());
    }
    pending_ += replayRewindLine(step);
}

Expected<void, QString> ReplayWriter::finish(std::uint64_t endStep) {
    if (!open_)
        return failure(QStringLiteral("no recording is running"));
    pending_ += replayEndLine(endStep);
    flush();
    // Cleared only after the flush, which drops the waiting text when open_ is false.
    open_ = false;
    if (const auto closed = file_.close(); !closed && error_.isEmpty())
        error_ = writeProblem(closed.error(), qtPath(file_.path()));
    if (!error_.isEmpty())
        return failure(error_);
    return {};
}

bool ReplayWriter::writeLastWords(const char *comment, std::uint64_t endStep) {
    if (!open_ || !error_.isEmpty())
        return false;
    FaultText end;
    end.add("end ").add(endStep).add("\n");
    const auto writeAll = [this](const char *data, std::size_t size) {
        // One write may take only part of the text, so the loop goes on from where it stopped.
        while (size > 0) {
            const auto written = file_.writeSome(data, size);
            if (!written)
                return false;
            data += *written;
            size -= *written;
        }
        return true;
    };
    return writeAll(pending_.data(), pending_.size()) &&
           writeAll(comment, std::char_traits<char>::length(comment)) &&
           writeAll(end.text(), end.size());
}

void ReplayWriter::abandon() {
    open_ = false;
    pending_.clear();
    (void)file_.close();
}

void ReplayWriter::discard() {
    open_ = false;
    pending_.clear();
    file_.remove();
}
