// SPDX-License-Identifier: MIT
// The program put together in one place: its outputs, inputs, session and window, in that
// order, for main and for the tests that run the whole window.
#pragma once

#include "device/display_output.h"
#include "record/capture_controller.h"
#include "record/qt_folder_dialog.h"
#include "reload/game_file_watcher.h"
#include "session/run_session.h"
#include "window/info_box.h"
#include "window/key_mapping.h"
#include "window/keys_dialog.h"
#include "window/qt_open_dialog.h"
#include "window/simulator.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>

class DeviceLink;
class GamePadPoller;
class KeyMapSettings;
class PadMapSettings;
class QSettings;
class StepTimer;
class TickWorker;

// The parts a caller may bring in place of the program's own; each must outlive the program.
struct ProgramParts {
    DeviceLink *deviceLink = nullptr;     // else the platform's
    OpenDialog *openDialog = nullptr;     // else Qt's
    InfoBox *infoBox = nullptr;           // else Qt's message boxes
    FolderDialog *folderDialog = nullptr; // else Qt's
    KeysDialogs *keysDialogs = nullptr;   // else Qt's
    // Where the key map is kept. Without it the default map is used and Input/Keys does
    // nothing, so that tests never touch the user's configuration.
    KeyMapSettings *keyMapSettings = nullptr;
    // Where the pad buttons are kept, beside the keys; without it they last for the run.
    PadMapSettings *padMapSettings = nullptr;
    // Without pads the program plays from the keyboard alone.
    GamePadPoller *gamePads = nullptr;
    // How a rewritten game file is waited for; tests want it shorter than people do.
    GameFileWatcher::Timing reloadTiming{};
    GameFileWatcher::Source reloadSource = GameFileWatcher::Source::SystemEvents;
    // Where the recent games, the zoom and a chosen picture folder are kept; without settings
    // they last for the run.
    QSettings *settings = nullptr;
    // Where pictures and recordings go unless the user chooses a folder. Without it they go to
    // a temporary folder that goes with the program, so that tests never fill the user's
    // pictures folder; main gives the user's own.
    const CaptureFolder::Places *capturePlaces = nullptr;
    // Where a hosted library's ticks run, so that the window goes on meanwhile; without one
    // every tick runs on the GUI thread (always so for a library in this process).
    TickWorker *tickWorker = nullptr;
};

class Program {
  public:
    // The library must outlive the program. The window exists, hidden, once this returns; start()
    // shows it and loads the game.
    explicit Program(SimLibrary &library, const ProgramParts &parts = {});
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // Start-up with the command line's argument text.
    void start(const std::string &argumentText) { window_->load(argumentText); }

    Simulator &window() { return *window_; }
    RunSession &session() { return session_; }
    DisplayOutput &deviceOutput() { return deviceOutput_; }
    StepTimer &stepTimer() { return *stepTimer_; }
    // The keys and pad buttons between the run and the configuration; null without settings.
    KeyMapping *keyMapping() { return keyMapping_ ? &*keyMapping_ : nullptr; }

  private:
    // The program's own parts, used where the caller brings none.
    std::unique_ptr<DeviceLink> platformLink_;
    QtOpenDialog qtOpenDialog_;
    QtInfoBox qtInfoBox_;
    QtFolderDialog qtFolderDialog_;
    QtKeysDialogs qtKeysDialogs_;
    std::unique_ptr<QTemporaryDir> scratchPictures_; // made only where no places are given

    GamePadPoller *const gamePads_;
    // The outputs, in the order they get each picture: the device first, so that its worker
    // starts on the picture before anything else is done with it; the screen comes last.
    DisplayOutput deviceOutput_;
    CaptureController captures_;
    std::unique_ptr<StepTimer> stepTimer_;
    RunSession session_;
    std::optional<KeyMapping> keyMapping_;
    std::unique_ptr<Simulator> window_;
};
