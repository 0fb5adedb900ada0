// SPDX-License-Identifier: MIT
// The program's assembly.
#include "app/program.h"

#include "device/platform_device_link.h"
#include "gamepad/game_pad_poller.h"
#include "session/input_source.h"
#include "session/platform_step_timer.h"

namespace {

std::unique_ptr<DeviceLink> platformLinkUnless(const DeviceLink *given) {
    return given ? nullptr : makePlatformDeviceLink();
}

template <typename T> T &givenOr(T *given, T *own) {
    return given ? *given : *own;
}

CaptureFolder::Places capturePlaces(const ProgramParts &parts,
                                    std::unique_ptr<QTemporaryDir> &scratch) {
    if (parts.capturePlaces)
        return *parts.capturePlaces;
    scratch = std::make_unique<QTemporaryDir>();
    return {scratch->path(), scratch->path(), parts.settings};
}

} // namespace

Program::Program(SimLibrary &library, const ProgramParts &parts)
    : platformLink_(platformLinkUnless(parts.deviceLink)), gamePads_(parts.gamePads),
      deviceOutput_(givenOr<DeviceLink>(parts.deviceLink, platformLink_.get())),
      captures_(givenOr<FolderDialog>(parts.folderDialog, &qtFolderDialog_),
                capturePlaces(parts, scratchPictures_)),
      stepTimer_(makePlatformStepTimer()), session_(library, *stepTimer_) {
    session_.setTickWorker(parts.tickWorker);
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
    if (parts.keyMapSettings) {
        keyMapping_.emplace(session_, givenOr<KeysDialogs>(parts.keysDialogs, &qtKeysDialogs_),
                            *parts.keyMapSettings);
        keyMapping_->setGamePads(gamePads_ ? &gamePads_->pads() : nullptr, parts.padMapSettings);
    }
    // The window, over the session.
    window_ = std::make_unique<Simulator>(SimulatorParts{
        .session = session_,
        .deviceOutput = deviceOutput_,
        .captures = captures_,
        .openDialog = givenOr<OpenDialog>(parts.openDialog, &qtOpenDialog_),
        .infoBox = givenOr<InfoBox>(parts.infoBox, &qtInfoBox_),
        .keyMapping = keyMapping_ ? &*keyMapping_ : nullptr,
        .gamePads = gamePads_,
        .reloadTiming = parts.reloadTiming,
        .reloadSource = parts.reloadSource,
        .settings = parts.settings,
    });
    // The screen last: the device and the recorder get each picture before the LEDs show it.
    session_.addOutput(*window_->panelWidget());
    session_.addListener(window_->sessionEvents());
    if (keyMapping_)
        keyMapping_->useSavedMap(window_.get());
}

Program::~Program() {
    // Nothing of the run may reach the window while it goes.
    if (gamePads_)
        gamePads_->pads().setButtonHandler({});
    session_.removeListener(window_->sessionEvents());
    session_.removeOutput(*window_->panelWidget());
    window_.reset();
}
