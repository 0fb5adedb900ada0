// SPDX-License-Identifier: MIT
// The picture and recording commands.
#include "record/capture_controller.h"

#include "record/capture_file.h"
#include "record/capture_name.h"
#include "record/screenshot_saver.h"

#include <QDateTime>

CaptureController::CaptureController(FolderDialog &dialog, CaptureFolder::Places places)
    : folder_(dialog, std::move(places)) {}

CaptureController::Outcome CaptureController::savePicture(const LedColours &colours,
                                                          const QString &gamePath,
                                                          QWidget *parent) {
    const QString folder = folder_.folder(parent);
    if (folder.isEmpty())
        return {};
    const ScreenshotSaver::Result result = ScreenshotSaver().save(colours, folder, gamePath);
    return {result.paths.value(0), result.error};
}

CaptureController::Outcome CaptureController::startRecording(std::chrono::milliseconds gameTime,
                                                             const QString &gamePath,
                                                             QWidget *parent) {
    const QString folder = folder_.folder(parent);
    if (folder.isEmpty())
        return {};
    NewCaptureFiles files = createCaptureFiles(
        folder, captureStem(gamePath, QDateTime::currentDateTime()), {QStringLiteral(".gif")});
    if (!files.error.isEmpty())
        return {QString(), files.error};
    const QString path = files.paths.front();
    // A recording that cannot start removes its file itself.
    if (recorder_.start(std::move(files.files.front()), gameTime))
        return {path, QString()};
    return {QString(), recorder_.errorText()};
}

CaptureController::Outcome CaptureController::stopRecording(std::chrono::milliseconds gameTime) {
    const QString file = recorder_.path();
    if (recorder_.stop(gameTime))
        return {file, QString()};
    return {QString(), recorder_.errorText()};
}
