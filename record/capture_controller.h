// SPDX-License-Identifier: MIT
// Saving pictures and recording GIFs as the window's commands do them: the folder asked for once
// per run, the new files, the recorder. The window keeps only its menu items' state.
#pragma once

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

    // Save picture: these colours as PNG files in the run's folder. Returns what went wrong, in
    // words for the user; empty when saved or when no folder was chosen.
    QString savePicture(const LedColours &colours, QWidget *parent);
    // Record GIF: starts a recording into a new file of the run's folder. Returns what went
    // wrong, empty when it started or when no folder was chosen; recording() tells which.
    QString startRecording(std::chrono::milliseconds gameTime, QWidget *parent);
    // Ends the recording; returns what went wrong, empty when the file was finished.
    QString stopRecording(std::chrono::milliseconds gameTime);

  private:
    CaptureFolder folder_;
    GifRecorder recorder_;
};
