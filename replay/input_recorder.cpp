// SPDX-License-Identifier: MIT
// Recording a session's inputs and pictures.
#include "replay/input_recorder.h"

#include "record/capture_file.h"
#include "replay/game_digest.h"
#include "replay/picture_checksum.h"

#include <QFileInfo>

namespace {

// Turns what a session reports into lines of a replay file. A file waits in armed_ until
// gameStarted moves it into writer_; from then on the key and picture calls append events, until
// gameEnding or stop finishes it. At most one of the two ways out tells the end handler:
// gameEnding does, stop leaves it to its caller through the returned result.
ReplaySource replaySource(InputSource source) {
    switch (source) {
    case InputSource::Keyboard:
        return ReplaySource::Keyboard;
    case InputSource::FirstGamePad:
        return ReplaySource::FirstPad;
    case InputSource::SecondGamePad:
        return ReplaySource::SecondPad;
    case InputSource::Replay:
        return ReplaySource::Replay;
    }
    // Reached only by a value that none of the cases names.
    return ReplaySource::Keyboard;
}

} // namespace

void InputRecorder::arm(NewFile file) {
    armed_.remove();
    armed_ = std::move(file);
    error_.clear();
}

Expected<void, QString> InputRecorder::stop(std::uint64_t steps) {
    // An armed file that never got its recording is removed: nothing empty is left behind.
    armed_.remove();
    if (!writer_.isOpen())
        return {};
    Expected<void, QString> finished = writer_.finish(steps);
    error_ = finished.errorOrEmpty();
    return finished;
}

void InputRecorder::gameStarted(const std::string &gamePath) {
    if (!armed_.isOpen())
        return;
    // start comes first in the condition, so it runs whether or not a handler is set.
    if (!start(QString::fromStdString(gamePath)) && onEnd_)
        onEnd_(false);
}

bool InputRecorder::start(const QString &gamePath) {
    // Taken before the file is moved into the writer, which leaves armed_ without it.
    path_ = qtPath(armed_.path());
    const QString name = QFileInfo(gamePath).fileName();
    const Expected<std::string, QString> digest = gameFileSha256(gamePath);
    const std::string nameBytes = name.toStdString();
    if (!digest) {
        error_ = digest.error();
    } else if (!isReplayGameName(nameBytes)) {
        error_ = QStringLiteral("the game's file name %1 cannot stand in a recording").arg(name);
    } else {
        const Expected<void, QString> opened = writer_.open(std::move(armed_), nameBytes, *digest);
        if (opened)
            return true;
        error_ = opened.error();
    }
    // Nothing is left behind by a recording that never started.
    armed_.remove();
    writer_.discard();
    return false;
}

// Needs no check for a running recording: ReplayWriter::add drops events while no file is open.
void InputRecorder::keyStateSent(std::uint64_t steps, std::uint8_t keys, InputSource source) {
    writer_.add({ReplayEventKind::Keys, steps, 0, keys, 0, replaySource(source)});
}

void InputRecorder::snesKeyStateSent(std::uint64_t steps, int pad, std::uint16_t word,
                                     InputSource source) {
    writer_.add({ReplayEventKind::Pad, steps, static_cast<std::uint8_t>(pad), word, 0,
                 replaySource(source)});
}

void InputRecorder::pictureFetched(std::uint64_t step, const Picture &picture) {
    // Checked here as well, to spare the checksum of every picture while nothing is recorded. A
    // picture has no input source, so Keyboard merely fills that field.
    if (writer_.isOpen())
        writer_.add({ReplayEventKind::Picture, step, 0, 0, pictureChecksum(picture),
                     ReplaySource::Keyboard});
}

void InputRecorder::gameEnding(std::uint64_t steps) {
    // An armed file is left alone here, so it outlives the end of an unrecorded game and takes the
    // next one.
    if (!writer_.isOpen())
        return;
    const bool ok = stop(steps).ok();
    if (onEnd_)
        onEnd_(ok);
}
