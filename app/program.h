// SPDX-License-Identifier: MIT
// The program put together in one place: its outputs, inputs, session and window, in that
// order, with what a start brings (a library still starting, a recording to play back or to
// make), for main and for the tests that run the whole window.
#pragma once

#include "frontend/device/display_output.h"
#include "frontend/record/capture_controller.h"
#include "frontend/record/qt_folder_dialog.h"
#include "frontend/reload/game_file_watcher.h"
#include "frontend/replay/game_run.h"
#include "frontend/rewind/fast_forward.h"
#include "frontend/rewind/follower.h"
#include "frontend/rewind/rewind_control.h"
#include "frontend/session/library_switch.h"
#include "frontend/session/qt_step_timer.h"
#include "frontend/settings/settings_record.h"
#include "frontend/window/info_box.h"
#include "frontend/window/key_mapping.h"
#include "frontend/window/keys_dialog.h"
#include "frontend/window/qt_open_dialog.h"
#include "frontend/window/simulator.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class DeviceLink;
class GamePadPoller;
class LibraryStart;
class StepTimer;
class TickWorker;
struct LoadedReplay;

// The parts a caller may bring in place of the program's own; each must outlive the program.
struct ProgramParts {
    DeviceLink *deviceLink = nullptr;     // else the platform's
    OpenDialog *openDialog = nullptr;     // else Qt's
    InfoBox *infoBox = nullptr;           // else Qt's message boxes
    FolderDialog *folderDialog = nullptr; // else Qt's
    KeysDialogs *keysDialogs = nullptr;   // else Qt's
    // The keys, the pad buttons, the recent games, the zoom, a chosen picture folder and the
    // reload choice. Without them the program keeps a record of its own for the run, so that
    // tests never touch the user's configuration.
    SettingsRecord *settings = nullptr;
    // The pads to play with. Without them the program plays from the keyboard alone, unless
    // systemGamePads asks it to poll the system's own (what main does).
    GamePadPoller *gamePads = nullptr;
    bool systemGamePads = false;
    // How a rewritten game file is waited for; tests want it shorter than people do.
    GameFileWatcher::Timing reloadTiming{};
    GameFileWatcher::Source reloadSource = GameFileWatcher::Source::SystemEvents;
    // Game/Reload when the file changes is on from the start, whatever was kept.
    bool reloadOnChange = false;
    // Where pictures and recordings go unless the user chooses a folder. Without it they go to
    // a temporary folder that goes with the program, so that tests never fill the user's
    // pictures folder; main gives the user's own.
    const CaptureFolder::Places *capturePlaces = nullptr;
    // Where a hosted library's ticks run, so that the window goes on meanwhile; without one
    // every tick runs on the GUI thread (always so for a library in this process), unless
    // tickOnWorker asks for a worker thread of the program's own.
    TickWorker *tickWorker = nullptr;
    bool tickOnWorker = false;
};

class Program {
  public:
    // The library must outlive the program. The window exists, hidden, once this returns; start()
    // shows it and loads the game.
    explicit Program(SimLibrary &library, const ProgramParts &parts = {});
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // Before start(), each for the run's first game. A library whose host is still starting
    // (started before the program, so that it overlaps all of the program's start): the run
    // holds its loads and keys until it is ready.
    void takeLibraryStart(std::unique_ptr<LibraryStart> start);
    // The recording's game is loaded and played back with its inputs, whatever the command
    // line names.
    void playBack(const LoadedReplay &loaded);
    // The inputs of the first game loaded are recorded into this new file.
    void recordInputsFromStart(NewFile file);

    // Start-up with the command line's argument text.
    void start(const std::string &argumentText);
    // A stop signal: ends the program at once as Quit does, also while a message box or a
    // dialog is open.
    void stop();
    bool stopped() const { return stopped_; }

    // Going back starts from a second instance of the library that follows the game as far
    // behind as the rewind keeps pictures; the instances change places at each such going
    // back. Once, at any time: a game already running is caught up with in the background.
    // The second instance must be of another process (a library in its host) and outlive the
    // program.
    void follow(SimLibrary &second);
    Follower *follower() { return follower_.get(); }

    Simulator &window() { return *window_; }
    RunSession &session() { return run_.session(); }
    DisplayOutput &deviceOutput() { return deviceOutput_; }
    StepTimer &stepTimer() { return run_.stepTimer(); }
    SettingsRecord &settings() { return settings_; }
    InputRecorder &inputRecorder() { return run_.inputRecorder(); }
    GameFileWatcher &fileWatcher() { return fileWatcher_; }
    // The keys and pad buttons between the run and the settings.
    KeyMapping &keyMapping() { return *keyMapping_; }
    RewindControl &rewind() { return rewind_; }
    FastForward &fastForward() { return fastForward_; }

  private:
    // The program's own parts, used where the caller brings none.
    std::unique_ptr<GamePadPoller> systemPads_;
    std::unique_ptr<TickWorker> ownWorker_;
    std::unique_ptr<SettingsRecord> runSettings_;
    std::unique_ptr<DeviceLink> platformLink_;
    QtOpenDialog qtOpenDialog_;
    QtInfoBox qtInfoBox_;
    QtFolderDialog qtFolderDialog_;
    QtKeysDialogs qtKeysDialogs_;
    std::unique_ptr<QTemporaryDir> scratchPictures_; // made only where no places are given

    SettingsRecord &settings_;
    GamePadPoller *const gamePads_;
    // The outputs, in the order they get each picture: the device first, so that its worker
    // starts on the picture before anything else is done with it; the screen comes last.
    DisplayOutput deviceOutput_;
    CaptureController captures_;
    // The run as a headless playback has it too: the session, its recorder and its playback.
    // The instance the run calls now: the first, or the follower's after a going back.
    LibrarySwitch libraries_;
    GameRun run_;
    RunSession &session_;
    std::optional<KeyMapping> keyMapping_;
    GameFileWatcher fileWatcher_;
    // Going back and going faster, with the timer that paces the pictures shown backwards.
    FastForward fastForward_;
    QtStepTimer rewindTimer_;
    RewindControl rewind_;
    std::unique_ptr<Simulator> window_;
    bool reloadOnChange_;
    // What the first game brings.
    std::optional<std::string> playbackGame_;
    std::unique_ptr<LibraryStart> libraryStart_;
    bool stopped_ = false;
    std::unique_ptr<Follower> follower_;
};
