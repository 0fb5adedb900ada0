// SPDX-License-Identifier: MIT
// Saving pictures and recording GIFs as the window's commands do them: the folder, the new files
// named after the game, the recorder. The window keeps only its menu items' state.
#pragma once

#include "base/expected.h"
#include "frontend/picture/picture.h"
#include "frontend/record/capture_folder.h"
#include "frontend/record/gif_recorder.h"

#include <QString>
#include <QStringList>

#include <chrono>

class QWidget;

class CaptureController {
  public:
    // The dialog and the places' settings are used, never owned; they must outlive this object.
    explicit CaptureController(FolderDialog &dialog,
                               CaptureFolder::Places places = CaptureFolder::Places::standard());

    // The recorder is a picture output for the whole run, so that a recording starts with the
    // picture on screen.
    GifRecorder &recorder() { return recorder_; }
    const GifRecorder &recorder() const { return recorder_; }
    bool gifRecording() const { return recorder_.recording(); }

    // Save picture: these colours as PNG files named after the game. Returns the files (1x, then
    // 3x), none when no folder was chosen, or fails, saying why in words for the user.
    Expected<QStringList, QString> savePicture(const LedColours &colours, const QString &gamePath,
                                               QWidget *parent);
    // Record GIF: starts a recording into a new file named after the game. Returns the file,
    // empty when no folder was chosen (recording() tells whether it runs), or fails, saying why.
    Expected<QString, QString> startRecording(std::chrono::milliseconds gameTime,
                                              const QString &gamePath, QWidget *parent);
    // Ends the recording: its file, or why it could not be finished.
    Expected<QString, QString> stopRecording(std::chrono::milliseconds gameTime);
    // Game/Picture folder…; false when the user cancelled.
    bool choosePictureFolder(QWidget *parent) { return folder_.choose(parent); }
    // The folder the next capture goes to (made, or asked for, as a capture would).
    QString folder(QWidget *parent) { return folder_.folder(parent); }
    // A new, empty file with this ending (".gtreplay") in the captures' folder, named after the
    // game, open for a recording that others write; nothing when no folder was chosen. Fails,
    // saying why, when the file could not be made.
    Expected<std::optional<NewFile>, QString> newFile(const QString &ending, QWidget *parent,
                                                      const QString &gamePath = QString());

  private:
    CaptureFolder folder_;
    GifRecorder recorder_;
};
