// SPDX-License-Identifier: MIT
// The picture and recording commands.
#include "record/capture_controller.h"

#include "record/capture_file.h"
#include "record/screenshot_saver.h"

#include <QDateTime>
#include <QFile>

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
    const auto files =
        createCaptureFiles(folder, QDateTime::currentDateTime(), {QStringLiteral(".gif")});
    if (!files)
        return failure(files.error());
    auto started = recorder_.start(files->front(), gameTime);
    if (!started)
        QFile::remove(files->front());
    return started;
}

Expected<void, QString> CaptureController::stopRecording(std::chrono::milliseconds gameTime) {
    return recorder_.stop(gameTime);
}
