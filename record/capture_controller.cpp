// SPDX-License-Identifier: MIT
// The picture and recording commands.
#include "record/capture_controller.h"

#include "record/capture_file.h"
#include "record/screenshot_saver.h"

#include <QDateTime>

CaptureController::CaptureController(FolderDialog &dialog) : folder_(dialog) {}

QString CaptureController::savePicture(const LedColours &colours, QWidget *parent) {
    const QString folder = folder_.folder(parent);
    if (folder.isEmpty())
        return {};
    return ScreenshotSaver().save(colours, folder).error;
}

QString CaptureController::startRecording(std::chrono::milliseconds gameTime, QWidget *parent) {
    const QString folder = folder_.folder(parent);
    if (folder.isEmpty())
        return {};
    NewCaptureFiles files =
        createCaptureFiles(folder, QDateTime::currentDateTime(), {QStringLiteral(".gif")});
    if (!files.error.isEmpty())
        return files.error;
    // A recording that cannot start removes its file itself.
    return recorder_.start(std::move(files.files.front()), gameTime) ? QString()
                                                                     : recorder_.errorText();
}

QString CaptureController::stopRecording(std::chrono::milliseconds gameTime) {
    return recorder_.stop(gameTime) ? QString() : recorder_.errorText();
}
