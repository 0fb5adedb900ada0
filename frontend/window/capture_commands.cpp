// SPDX-License-Identifier: MIT
// The capture commands.
#include "frontend/window/capture_commands.h"

#include "frontend/record/capture_controller.h"
#include "frontend/replay/input_recorder.h"
#include "frontend/session/run_session.h"
#include "frontend/window/window_text.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Turns the capture commands into calls on the session, the capture controller and the input
// recorder, and each outcome into a Shown: a note on success, a message on failure, both empty
// when there is nothing to tell. Pictures and GIF recordings go to the controller with the loaded
// game's path, which is empty before a game is there. A recording of inputs takes two steps: its
// file is armed first, then the callback from setReload loads the game again.
QString fileName(const QString &path) {
    return QFileInfo(path).fileName();
}
} // namespace

CaptureCommands::CaptureCommands(RunSession &session, CaptureController &captures,
                                 InputRecorder &inputs)
    : session_(session), captures_(captures), inputs_(inputs) {}

QString CaptureCommands::gameFile() const {
    const std::optional<std::string> &path = session_.gamePath();
    return path ? QString::fromStdString(*path) : QString();
}

Shown CaptureCommands::savePicture(const LedColours &leds, QWidget *parent) {
    const Expected<QStringList, QString> saved = captures_.savePicture(leds, gameFile(), parent);
    if (!saved)
        return {.note = {}, .message = saved.error()};
    return {.note = savedPictureNote(*saved), .message = {}};
}

Shown CaptureCommands::choosePictureFolder(QWidget *parent) {
    if (!captures_.choosePictureFolder(parent))
        return {};
    return {.note = QStringLiteral("Pictures and recordings go to %1")
                        .arg(QDir::toNativeSeparators(captures_.folder(parent))),
            .message = {}};
}

bool CaptureCommands::gifRecording() const {
    return captures_.gifRecording();
}

Shown CaptureCommands::setGifRecording(bool on, QWidget *parent) {
    if (on == captures_.gifRecording())
        return {};
    // Three cases share one result: off stops the recording, on after the run has ended gives an
    // empty path, and otherwise a recording starts. The empty path is a success with nothing to
    // report, so it leaves below without a note.
    const Expected<QString, QString> done =
        !on                ? captures_.stopRecording(session_.gameTime())
        : session_.ended() ? Expected<QString, QString>(QString())
                           : captures_.startRecording(session_.gameTime(), gameFile(), parent);
    if (!done)
        return {.note = {}, .message = done.error()};
    if (done->isEmpty())
        return {};
    return {.note = (on ? QStringLiteral("Recording to %1") : QStringLiteral("Recorded %1"))
                        .arg(fileName(*done)),
            .message = {}};
}

void CaptureCommands::recordInputsFromStart(NewFile file) {
    inputs_.arm(std::move(file));
}

bool CaptureCommands::recordingInputs() const {
    return inputs_.armed() || inputs_.recording();
}

Shown CaptureCommands::setRecordingInputs(bool on, QWidget *parent) {
    // Cleared on every call, so that reloadNow() speaks of the latest call only and is true just
    // when that call armed a file.
    reloadNow_ = false;
    if (!on) {
        if (const Expected<void, QString> stopped = inputs_.stop(session_.steps()); !stopped)
            return {.note = {}, .message = stopped.error()};
        return {};
    }
    // An armed recording that has not started counts too, so a second On neither asks for another
    // file nor replaces the one that waits.
    if (recordingInputs() || session_.ended())
        return {};
    Expected<std::optional<NewFile>, QString> file =
        captures_.newFile(QStringLiteral(".gtreplay"), parent, gameFile());
    if (!file)
        return {.note = {}, .message = file.error()};
    // Two layers to tell apart: an error above carries a reason to show, while an empty optional
    // here means no file and nothing to say.
    if (!*file)
        return {};
    // Armed before the reload: the other way round, the Init of that reload could pass before the
    // recorder waits for it.
    inputs_.arm(std::move(**file));
    reloadNow_ = true;
    // A recording starts at an Init, so that its steps count from the game's start.
    if (reload_)
        reload_();
    return {};
}

void CaptureCommands::setReload(std::function<void()> reload) {
    reload_ = std::move(reload);
}

Shown CaptureCommands::inputRecordingEnded(const Expected<void, QString> &ended) const {
    if (ended)
        return {};
    return {.note = {},
            .message = QStringLiteral("The inputs could not be recorded: %1").arg(ended.error())};
}
