// SPDX-License-Identifier: MIT
// Saving pictures and recording GIFs as the window's commands do them: the folder asked for once
// per run, the new files, the recorder. The window keeps only its menu items' state.
#pragma once

#include "base/expected.h"
#include "loop/picture.h"
#include "record/capture_folder.h"
#include "record/gif_recorder.h"

#include <QString>

#include <chrono>

class QWidget;

class CaptureController {
  public:
    // The dialog is used, never owned; it must outlive this object.
    explicit CaptureController(FolderDialog &dialog);

    // The recorder is a picture output for the whole run, so that a recording starts with the
    // picture on screen.
    GifRecorder &recorder() { return recorder_; }
    const GifRecorder &recorder() const { return recorder_; }
    bool recording() const { return recorder_.recording(); }

    // Save picture: these colours as PNG files in the run's folder. Fails, saying why in words
    // for the user, when they could not be saved; succeeds when saved or when no folder was
    // chosen.
    Expected<void, QString> savePicture(const LedColours &colours, QWidget *parent);
    // Record GIF: starts a recording into a new file of the run's folder. Fails, saying why,
    // when it could not start; succeeds when it started or when no folder was chosen, and
    // recording() tells which.
    Expected<void, QString> startRecording(std::chrono::milliseconds gameTime, QWidget *parent);
    // Ends the recording; fails, saying why, when the file could not be finished.
    Expected<void, QString> stopRecording(std::chrono::milliseconds gameTime);
    // A new, empty file with this ending (".gtreplay") in the run's folder, open for a
    // recording that others write; nothing when no folder was chosen. Fails, saying why, when
    // the file could not be made.
    Expected<std::optional<NewFile>, QString> newFile(const QString &ending, QWidget *parent);

  private:
    CaptureFolder folder_;
    GifRecorder recorder_;
};
