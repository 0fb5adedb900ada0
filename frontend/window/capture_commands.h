// SPDX-License-Identifier: MIT
// The Game menu's capture commands apart from the widgets: a saved picture, a GIF recording and
// a recording of inputs, which starts at an Init so that its steps count from the game's start.
// Each command says what the window is to show; the window keeps the items' marks in step.
#pragma once

#include "base/expected.h"
#include "frontend/picture/picture.h"

#include <QString>

#include <functional>

class CaptureController;
class InputRecorder;
class NewFile;
class QWidget;
class RunSession;

// What a command leaves for the window to show; either may be empty.
struct Shown {
    QString note;    // over the panel, for a moment
    QString message; // in a box
};

class CaptureCommands {
  public:
    // Everything given must outlive this.
    CaptureCommands(RunSession &session, CaptureController &captures, InputRecorder &inputs);

    // Game/Save picture: these LEDs as the two pictures.
    Shown savePicture(const LedColours &leds, QWidget *parent);
    // Game/Picture folder….
    Shown choosePictureFolder(QWidget *parent);
    // Game/Record GIF, on or off; recording() tells whether one runs afterwards.
    Shown setGifRecording(bool on, QWidget *parent);
    bool gifRecording() const;

    // How the running game is loaded again (Game/Reload), for a recording of inputs to start.
    void setReload(std::function<void()> reload);
    // Game/Record inputs. On: a new file in the capture folder is armed for the next Init, and
    // the running game is reloaded for it (reloadNow() tells whether it was; with no game yet,
    // the next one opened counts). Off: the recording ends with its end line.
    Shown setRecordingInputs(bool on, QWidget *parent);
    bool reloadNow() const { return reloadNow_; }
    // --record-inputs: the first game loaded is recorded into this new file.
    void recordInputsFromStart(NewFile file);
    // Armed or running: what the item's mark shows.
    bool recordingInputs() const;
    // A recording of inputs that ended by itself: whole, or why not.
    Shown inputRecordingEnded(const Expected<void, QString> &ended) const;

  private:
    QString gameFile() const;

    RunSession &session_;
    CaptureController &captures_;
    InputRecorder &inputs_;
    bool reloadNow_ = false;
    std::function<void()> reload_;
};
