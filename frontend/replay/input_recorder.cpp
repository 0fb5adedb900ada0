// SPDX-License-Identifier: MIT
// Recording a session's inputs and pictures.
#include "frontend/replay/input_recorder.h"

#include "frontend/record/capture_file.h"
#include "frontend/replay/game_digest.h"
#include "frontend/replay/picture_checksum.h"
#include "frontend/shield/library_faults.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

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
    return ReplaySource::Keyboard;
}

} // namespace

InputRecorder::InputRecorder(ReplayWriter::Clock now) : writer_(std::move(now)) {
    libraryfaults::setLastWords(&InputRecorder::lastWords, this);
}

InputRecorder::~InputRecorder() {
    libraryfaults::clearLastWords(this);
}

bool InputRecorder::lastWords(void *context, const char *comment, std::uint64_t endStep) {
    // Pictures of a stretch are heard only after it: the recording ends where it has heard of
    // everything, so that no step it claims lacks a picture the library brought.
    InputRecorder &recorder = *static_cast<InputRecorder *>(context);
    return recorder.writer_.writeLastWords(comment, std::min(endStep, recorder.heardUpTo_));
}

void InputRecorder::heard(std::uint64_t steps) {
    heardUpTo_ = std::max(heardUpTo_, steps);
}

// The game where it is now, and as seen from the recording's folder: a recording saved far from
// its game (the picture folder) still finds it, and so does a tree of both that moved together.
std::vector<std::string> InputRecorder::recordedGamePaths(const QString &gamePath) const {
    const QString absolute = QFileInfo(gamePath).absoluteFilePath();
    const QString relative = QFileInfo(path_).absoluteDir().relativeFilePath(absolute);
    std::vector<std::string> paths{absolute.toStdString()};
    if (QFileInfo(relative).isRelative() && relative != QFileInfo(absolute).fileName())
        paths.push_back(relative.toStdString());
    return paths;
}

void InputRecorder::arm(NewFile file) {
    armed_.remove();
    armed_ = std::move(file);
}

Expected<void, QString> InputRecorder::stop(std::uint64_t steps) {
    // An armed file that never got its recording is removed: nothing empty is left behind.
    armed_.remove();
    if (!writer_.isOpen())
        return {};
    return writer_.finish(steps);
}

void InputRecorder::gameStarted(const std::string &gamePath) {
    heardUpTo_ = 0;
    if (!armed_.isOpen())
        return;
    const Expected<void, QString> started = start(QString::fromStdString(gamePath));
    if (!started && onEnd_)
        onEnd_(started);
}

Expected<void, QString> InputRecorder::start(const QString &gamePath) {
    path_ = qtPath(armed_.path());
    const QString name = QFileInfo(gamePath).fileName();
    const Expected<std::string, QString> digest = gameFileSha256(gamePath);
    const std::string nameBytes = name.toStdString();
    Expected<void, QString> opened =
        !digest ? Expected<void, QString>(failure(digest.error()))
        : !isReplayGameName(nameBytes)
            ? Expected<void, QString>(failure(
                  QStringLiteral("the game's file name %1 cannot stand in a recording").arg(name)))
            : writer_.open(std::move(armed_), nameBytes, *digest, recordedGamePaths(gamePath));
    if (opened)
        return opened;
    // Nothing is left behind by a recording that never started.
    armed_.remove();
    writer_.discard();
    return opened;
}

// The lines written whole stay and play back; the user hears at once why there are no more.
void InputRecorder::endAtAProblem() {
    if (!writer_.isOpen() || writer_.problem().isEmpty())
        return;
    const QString problem = writer_.problem();
    writer_.abandon();
    if (onEnd_)
        onEnd_(failure(QStringLiteral("the recording %1 stopped: %2")
                           .arg(QDir::toNativeSeparators(path_), problem)));
}

void InputRecorder::keyStateSent(std::uint64_t steps, std::uint8_t keys, InputSource source) {
    heard(steps);
    writer_.add({.kind = ReplayEventKind::Keys,
                 .source = replaySource(source),
                 .value = keys,
                 .step = steps});
    endAtAProblem();
}

void InputRecorder::snesKeyStateSent(std::uint64_t steps, int pad, std::uint16_t word,
                                     InputSource source) {
    heard(steps);
    writer_.add({.kind = ReplayEventKind::Pad,
                 .pad = static_cast<std::uint8_t>(pad),
                 .source = replaySource(source),
                 .value = word,
                 .step = steps});
    endAtAProblem();
}

void InputRecorder::pictureFetched(std::uint64_t step, const Picture &picture) {
    heard(step);
    if (!writer_.isOpen())
        return;
    writer_.add(
        {.kind = ReplayEventKind::Picture, .step = step, .checksum = pictureChecksum(picture)});
    endAtAProblem();
}

void InputRecorder::tickCounted(std::uint64_t steps) {
    heard(steps);
    writer_.poll();
    endAtAProblem();
}

void InputRecorder::rewound(std::uint64_t steps) {
    heardUpTo_ = steps;
    writer_.cutBack(steps);
}

void InputRecorder::gameEnding(std::uint64_t steps) {
    if (!writer_.isOpen())
        return;
    const Expected<void, QString> stopped = stop(steps);
    if (onEnd_)
        onEnd_(stopped);
}
