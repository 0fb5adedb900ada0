// SPDX-License-Identifier: MIT
// The picture and recording commands.
#include "record/capture_controller.h"

#include "record/capture_file.h"
#include "record/screenshot_saver.h"

#include <QDateTime>

// Carries out the picture and recording commands and passes on failures as text. Commands that
// create files first ask folder_ for the run's folder; an empty answer ends them as a success with
// nothing done.
CaptureController::CaptureController(FolderDialog &dialog) : folder_(dialog) {}

Expected<void, QString> CaptureController::savePicture(const LedColours &colours, QWidget *parent) {
    const QString folder = folder_.folder(parent);
    if (folder.isEmpty())
        return {};
    if (const auto saved = ScreenshotSaver().save(colours, folder); !saved)
        return failure(saved.error());
    return {};
}

Expected<void, QString> CaptureController::startRecording(std::chrono::milliseconds gameTime,
                                                          QWidget *parent) {
    const QString folder = folder_.folder(parent);
    if (folder.isEmpty())
        return {};
    // The time is taken after the folder dialog has closed, so the stamp does not include the wait
    // for the user.
    NewCaptureFiles files =
        createCaptureFiles(folder, QDateTime::currentDateTime(), {QStringLiteral(".gif")});
    if (!files.error.isEmpty())
        return failure(files.error);
    // A recording that cannot start removes its file itself.
    if (!recorder_.start(std::move(files.files.front()), gameTime))
        return failure(recorder_.errorText());
    return {};
}

Expected<std::optional<NewFile>, QString> CaptureController::newFile(const QString &ending,
                                                                     QWidget *parent) {
    const QString folder = folder_.folder(parent);
    // A success holding an empty optional lets the caller tell a cancelled dialog from a failure.
    if (folder.isEmpty())
        return std::optional<NewFile>();
    NewCaptureFiles files = createCaptureFiles(folder, QDateTime::currentDateTime(), {ending});
    // front() below needs at least one file, so the list itself is tested.
    if (files.files.empty())
        return failure(files.error);
    return std::optional<NewFile>(std::move(files.files.front()));
}

Expected<void, QString> CaptureController::stopRecording(std::chrono::milliseconds gameTime) {
    // Waits for the encoder to finish the queued frames. Without a running recording it fails as
    // well, with the error of one that ended by itself if that is still set.
    if (!recorder_.stop(gameTime))
        return failure(recorder_.errorText());
    return {};
}
