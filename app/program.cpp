// SPDX-License-Identifier: MIT
// The program's assembly.
#include "app/program.h"

#include "frontend/device/platform_device_link.h"
#include "frontend/gamepad/game_pad_poller.h"
#include "frontend/replay/replay_loading.h"
#include "frontend/session/input_source.h"
#include "frontend/session/platform_step_timer.h"
#include "frontend/session/thread_tick_worker.h"
#include "frontend/window/argument_text.h"
#include "frontend/window/library_start.h"
#include "frontend/window/start_up.h"

#include <QCoreApplication>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

std::unique_ptr<DeviceLink> platformLinkUnless(const DeviceLink *given) {
    return given ? nullptr : makePlatformDeviceLink();
}

template <typename T> T &givenOr(T *given, T *own) {
    return given ? *given : *own;
}

template <typename T, typename Base = T>
std::unique_ptr<Base> ownUnless(const Base *given, bool wanted) {
    return given || !wanted ? nullptr : std::make_unique<T>();
}

CaptureFolder::Places capturePlaces(const ProgramParts &parts, SettingsRecord &settings,
                                    std::unique_ptr<QTemporaryDir> &scratch) {
    if (parts.capturePlaces) {
        CaptureFolder::Places places = *parts.capturePlaces;
        places.settings = &settings;
        return places;
    }
    scratch = std::make_unique<QTemporaryDir>();
    return {scratch->path(), scratch->path(), &settings};
}

} // namespace

Program::Program(SimLibrary &library, const ProgramParts &parts)
    : systemPads_(ownUnless<GamePadPoller>(parts.gamePads, parts.systemGamePads)),
      ownWorker_(ownUnless<ThreadTickWorker, TickWorker>(parts.tickWorker, parts.tickOnWorker)),
      runSettings_(parts.settings ? nullptr
                                  : std::make_unique<SettingsRecord>(SettingsRecord::ForThisRun{})),
      platformLink_(platformLinkUnless(parts.deviceLink)),
      settings_(givenOr<SettingsRecord>(parts.settings, runSettings_.get())),
      gamePads_(parts.gamePads ? parts.gamePads : systemPads_.get()),
      deviceOutput_(givenOr<DeviceLink>(parts.deviceLink, platformLink_.get())),
      captures_(givenOr<FolderDialog>(parts.folderDialog, &qtFolderDialog_),
                capturePlaces(parts, settings_, scratchPictures_)),
      libraries_(library), run_(libraries_, makePlatformStepTimer()), session_(run_.session()),
      fileWatcher_(parts.reloadTiming, parts.reloadSource), fastForward_(session_),
      rewind_(session_, rewindTimer_),
      reloadOnChange_(parts.reloadOnChange || settings_.reloadOnChange()) {
    // Until the start-up's load, whatever runs the event loop (a box about the settings, the
    // window's wait to be shown) runs no tick: the library's first call is the game's Init.
    session_.holdTicks();
    session_.setTickWorker(parts.tickWorker ? parts.tickWorker : ownWorker_.get());
    // Outputs.
    session_.addOutput(deviceOutput_);
    session_.addOutput(captures_.recorder());
    // Inputs: a pad's slot is both its input source and the device pad it plays; the pads
    // release what an unplugged controller held before they report it gone.
    if (gamePads_)
        gamePads_->pads().setButtonHandler([this](int devicePad, int target, bool down) {
            if (target < kPadButtonCount)
                session_.setPadButton(gamePadSource(devicePad), devicePad, target, down);
            else
                session_.setInput(gamePadSource(devicePad), buttonInput(target - kPadButtonCount),
                                  down);
        });
    // While the Keys dialog waits for a pad button, the pads' presses go to it.
    if (gamePads_)
        qtKeysDialogs_.setGamePads(&gamePads_->pads());
    keyMapping_.emplace(session_, givenOr<KeysDialogs>(parts.keysDialogs, &qtKeysDialogs_),
                        settings_);
    keyMapping_->setGamePads(gamePads_ ? &gamePads_->pads() : nullptr);
    // Going back hears the run from its start, with the time of pictures the settings file
    // keeps; the fast-forward speed kept counts when the menu offers it.
    session_.addListener(rewind_);
    // Any time from a second on is kept as the settings say; none, 0 or less keeps the default.
    if (settings_.rewindSeconds() > 0)
        rewind_.pictures().setKept(std::chrono::seconds(settings_.rewindSeconds()));
    if (std::ranges::find(FastForward::kSpeeds, settings_.fastForwardSpeed()) !=
        std::end(FastForward::kSpeeds))
        fastForward_.setSpeed(settings_.fastForwardSpeed());
    // The window, over the session.
    window_ = std::make_unique<Simulator>(SimulatorParts{
        .session = session_,
        .deviceOutput = deviceOutput_,
        .captures = captures_,
        .openDialog = givenOr<OpenDialog>(parts.openDialog, &qtOpenDialog_),
        .infoBox = givenOr<InfoBox>(parts.infoBox, &qtInfoBox_),
        .keyMapping = *keyMapping_,
        .settings = settings_,
        .inputRecorder = run_.inputRecorder(),
        .fileWatcher = fileWatcher_,
        .rewind = rewind_,
        .fastForward = fastForward_,
        .gamePads = gamePads_,
    });
    // The screen last: the device and the recorder get each picture before the LEDs show it.
    session_.addOutput(*window_->panelWidget());
    session_.addListener(window_->sessionEvents());
    keyMapping_->useSavedMap(window_.get());
}

Program::~Program() {
    // A host still starting is stopped first: Quit need not wait for it.
    libraryStart_.reset();
    if (follower_) {
        rewind_.setFollower(nullptr, nullptr);
        session_.removeListener(*follower_);
    }
    // Nothing of the run may reach the window while it goes.
    if (gamePads_)
        gamePads_->pads().setButtonHandler({});
    session_.removeListener(window_->sessionEvents());
    session_.removeOutput(*window_->panelWidget());
    window_.reset();
    session_.removeListener(rewind_);
}

void Program::follow(SimLibrary &second) {
    if (follower_)
        return;
    follower_ = std::make_unique<Follower>(session_, second);
    // As far back as the pictures kept reach: every kept tick lies at or after its step.
    follower_->setDistance(rewind_.pictures().kept());
    session_.addListener(*follower_);
    rewind_.setFollower(follower_.get(), &libraries_);
    if (!session_.gamePath() || !rewind_.available())
        return;
    std::vector<Follower::LiveTick> ticks;
    for (std::size_t i = 0; i < rewind_.pictures().size(); ++i)
        ticks.push_back({rewind_.pictures().at(i).step, rewind_.pictures().at(i).gameTime});
    if (ticks.empty())
        ticks.push_back({session_.steps(), session_.gameTime()});
    follower_->catchUp(*session_.gamePath(), rewind_.inputs().inputs(), ticks);
}

void Program::takeLibraryStart(std::unique_ptr<LibraryStart> start) {
    libraryStart_ = std::move(start);
    libraryStart_->attach(session_, *window_);
}

void Program::playBack(const LoadedReplay &loaded) {
    run_.playBack(loaded.replay);
    // A path, never argument text: whatever the path holds (quotes too) reaches the library.
    playbackGame_ = loaded.gamePath;
}

void Program::recordInputsFromStart(NewFile file) {
    window_->recordInputsFromStart(std::move(file));
}

void Program::stop() {
    // Every event loop of the thread ends, the open boxes' own too, and none starts again: a
    // box (and a box the window's close would still show) would otherwise keep the program
    // waiting for a person after its window went.
    QCoreApplication::exit(0);
    if (!std::exchange(stopped_, true))
        window_->close();
}

void Program::start(const std::string &argumentText) {
    window_->setReloadOnChange(reloadOnChange_);
    std::optional<std::string> game = playbackGame_;
    if (!game && !argumentText.empty())
        game = gamePathFromArgumentText(argumentText);
    StartUp(settings_.zoom(), [this] {
        if (gamePads_)
            gamePads_->start();
    }).run(window_->startUpSteps(), game);
}
