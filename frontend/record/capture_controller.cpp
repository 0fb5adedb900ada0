// SPDX-License-Identifier: MIT
// The picture and recording commands.
#include "frontend/record/capture_controller.h"

#include "frontend/record/capture_file.h"
#include "frontend/record/capture_name.h"
#include "frontend/record/screenshot_saver.h"

#include <QDateTime>

CaptureController::CaptureController(FolderDialog &dialog, CaptureFolder::Places places)
    : folder_(dialog, std::move(places)) {}

Expected<QStringList, QString> CaptureController::savePicture(const LedColours &colours,
                                                              const QString &gamePath,
                                                              QWidget *parent) {
    const QString folder = folder_.folder(parent);
    // No folder is a success with an empty list, so the caller can tell a cancelled dialog from a
    // failed save.
    if (folder.isEmpty())
        return QStringList();
    return ScreenshotSaver().save(colours, folder, gamePath);
}

// The steps run in this order: settle the folder, create the empty file, then hand it to the
// recorder. A cancelled dialog therefore leaves no file behind.
Expected<QString, QString> CaptureController::startRecording(std::chrono::milliseconds gameTime,
                                                             const QString &gamePath,
                                                             QWidget *parent) {
    const QString folder = folder_.folder(parent);
    if (folder.isEmpty())
        return QString();
    NewCaptureFiles files = createCaptureFiles(
        folder, captureStem(gamePath, QDateTime::currentDateTime()), {QStringLiteral(".gif")});
    // This check must come before front() is used: after a failure both lists are empty.
    if (!files.error.isEmpty())
        return failure(files.error);
    // The path is copied out first, since the file itself is moved into the recorder below.
    const QString path = files.paths.front();
    // A recording that cannot start removes its file itself.
    if (const auto started = recorder_.start(std::move(files.files.front()), gameTime); !started)
        return failure(started.error());
    return path;
}

// There are three outcomes: a file, an empty optional when no folder was chosen, or a failure with
// its text. Callers must check for failure before looking at the optional.
Expected<std::optional<NewFile>, QString>
CaptureController::newFile(const QString &ending, QWidget *parent, const QString &gamePath) {
    const QString folder = folder_.folder(parent);
    if (folder.isEmpty())
        return std::optional<NewFile>();
    NewCaptureFiles files =
        createCaptureFiles(folder, captureStem(gamePath, QDateTime::currentDateTime()), {ending});
    // One ending was asked for, and createCaptureFiles clears its list whenever it fails, so an
    // empty list means failure here.
    if (files.files.empty())
        return failure(files.error);
    return std::optional<NewFile>(std::move(files.files.front()));
}

Expected<QString, QString> CaptureController::stopRecording(std::chrono::milliseconds gameTime) {
    // The path is read before stop(), so the result does not depend on what the recorder keeps of
    // it once stopped.
    const QString file = recorder_.path();
    if (const auto stopped = recorder_.stop(gameTime); !stopped)
        return failure(stopped.error());
    return file;
}
