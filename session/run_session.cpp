// SPDX-License-Identifier: MIT
// One run of the simulator.
#include "session/run_session.h"

#include "loop/step_scheduler.h"

#include <algorithm>

namespace {
std::size_t at(InputSource source) {
    return static_cast<std::size_t>(source);
}
} // namespace

RunSession::RunSession(const SimFunctions &sim, StepTimer &stepTimer)
    : sim_(sim), stepTimer_(stepTimer) {
    stepTimer_.setTickHandler([this] { tick(); });
    stepTimer_.start(interval_);
}

RunSession::~RunSession() {
    stepTimer_.stop();
    stepTimer_.setTickHandler({});
}

void RunSession::initGame(const std::string &path) {
    if (ended_)
        return;
    startGame(path);
}

void RunSession::openGame(const std::string &path) {
    if (ended_)
        return;
    gameEnding();
    // A playback is of one game: the new one runs live.
    if (scriptStarted_)
        endScript();
    // A stopped game is still ended: the binding answers at once when its host is gone.
    sim_.exit(simHandle_);
    startGame(path);
    interval_ = kLoadIntervalMs;
    restartTimer();
}

void RunSession::startGame(const std::string &path) {
    // A new load is a fresh start: the hosted binding starts a new host for it.
    gameStopped_ = false;
    stopReason_.clear();
    simHandle_ = sim_.init(path.c_str());
    gamePath_ = path;
    gameTime_ = {};
    steps_ = 0;
    checkFault();
    for (LibraryCallListener *listener : listeners_)
        listener->gameStarted(path);
    if (script_) {
        scriptStarted_ = true;
        feedScript();
    }
}

void RunSession::gameEnding() {
    for (LibraryCallListener *listener : listeners_)
        listener->gameEnding(steps_);
}

void RunSession::checkFault() {
    if (gameStopped_ || !sim_.fault)
        return;
    const char *why = sim_.fault();
    if (!why)
        return;
    gameStopped_ = true;
    stopReason_ = why;
    stepTimer_.stop();
    if (observer_)
        observer_->gameStopped();
}

void RunSession::reloadGame() {
    if (gamePath_)
        openGame(std::string(*gamePath_));
}

void RunSession::end() {
    if (ended_)
        return;
    ended_ = true;
    // The outputs go first: the simulation's end must not find a frame still on its way.
    for (PictureOutput *output : outputs_)
        output->close();
    gameEnding();
    sim_.exit(simHandle_);
    stepTimer_.stop();
}

std::array<char, GLOWTILE_INFO_SIZE> RunSession::info() {
    std::array<char, GLOWTILE_INFO_SIZE> buffer{};
    if (gameStopped_)
        return buffer;
    sim_.info(buffer.data(), static_cast<std::int32_t>(buffer.size()));
    checkFault();
    return buffer;
}

void RunSession::tick() {
    if (ended_)
        return;
    // A tick by hand; the timer stands still until the next load.
    if (gameStopped_)
        return;
    gameTime_ += std::chrono::milliseconds(interval_);
    const int maxSteps =
        scriptStarted_ ? script_->stepLimit(steps_, kMaxStepsPerTick) : kMaxStepsPerTick;
    const TickSteps ran =
        runCountedTick(sim_, simHandle_, maxSteps, [this](const Picture &picture, int step) {
            for (LibraryCallListener *listener : listeners_)
                listener->pictureFetched(steps_ + std::uint64_t(step), picture);
            updatePicture(picture);
        });
    interval_ = ran.interval;
    steps_ += std::uint64_t(ran.steps);
    restartTimer();
    checkFault();
    for (LibraryCallListener *listener : listeners_)
        listener->tickEnded(steps_);
    if (scriptStarted_)
        feedScript();
    if (observer_)
        observer_->tickEnded();
}

void RunSession::restartTimer() {
    // start() restarts the countdown, so the pause is measured from the end of this tick.
    if (!paused_ && !gameStopped_)
        stepTimer_.start(interval_);
}

void RunSession::pause() {
    paused_ = true;
    stepTimer_.stop();
}

void RunSession::resume() {
    if (!paused_ || ended_)
        return;
    paused_ = false;
    restartTimer();
}

void RunSession::updatePicture(const Picture &picture) {
    glowTileOutput(picture);
}

void RunSession::glowTileOutput(const Picture &pixels) {
    for (PictureOutput *output : outputs_)
        output->showPicture(pixels, gameTime_);
}

void RunSession::addListener(LibraryCallListener &listener) {
    listeners_.push_back(&listener);
}

void RunSession::removeListener(LibraryCallListener &listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &listener),
                     listeners_.end());
}

void RunSession::playScript(InputScript *script) {
    if (scriptStarted_)
        endScript();
    script_ = script;
    if (script_)
        clearInputs();
}

void RunSession::feedScript() {
    for (const ScriptedInput &input : script_->takeDue(steps_)) {
        const std::size_t source = at(InputSource::Replay);
        const InputGroup group = !input.pad            ? InputGroup::Buttons
                                 : input.padIndex == 0 ? InputGroup::FirstPad
                                                       : InputGroup::SecondPad;
        if (input.pad)
            snesKeyState_[source][input.padIndex & 1] = input.value;
        else
            keyState_[source] = static_cast<std::uint8_t>(input.value);
        if (observer_)
            for (int i = 0; i < kDeviceInputCount; ++i)
                if (inputInfo({static_cast<std::uint8_t>(i)}).group == group)
                    observer_->inputChanged({static_cast<std::uint8_t>(i)});
        sendState(group, InputSource::Replay);
    }
    if (script_->finished(steps_))
        endScript();
}

void RunSession::endScript() {
    script_ = nullptr;
    scriptStarted_ = false;
    releaseSource(InputSource::Replay);
    if (observer_)
        observer_->playbackEnded();
}

void RunSession::addOutput(PictureOutput &output) {
    outputs_.push_back(&output);
}

void RunSession::removeOutput(PictureOutput &output) {
    outputs_.erase(std::remove(outputs_.begin(), outputs_.end(), &output), outputs_.end());
}

void RunSession::setInput(InputSource source, DeviceInput input, bool down) {
    if (ended_ || (script_ && source != InputSource::Replay))
        return;
    const DeviceInputInfo &info = inputInfo(input);
    if (info.group == InputGroup::Buttons) {
        std::uint8_t &field = keyState_[at(source)];
        field = static_cast<std::uint8_t>(down ? field | info.mask : field & ~info.mask);
    } else {
        std::uint16_t &field = snesKeyState_[at(source)][std::size_t(padOf(info.group))];
        field = static_cast<std::uint16_t>(down ? field | info.mask : field & ~info.mask);
    }
    if (observer_)
        observer_->inputChanged(input);
    sendState(info.group, source);
}

void RunSession::setPadButton(InputSource source, int pad, int k, bool down) {
    if (pad < 0 || pad >= kPadCount || k < 0 || k >= kPadButtonCount)
        return;
    setInput(source, padInput(pad, k), down);
}

bool RunSession::keyboardKey(std::uint16_t virtualKey, bool down) {
    const std::optional<DeviceInput> input = keyMap_.inputFor(virtualKey);
    if (!input)
        return false;
    setInput(InputSource::Keyboard, *input, down);
    return true;
}

void RunSession::releaseSource(InputSource source) {
    for (int i = 0; i < kDeviceInputCount; ++i) {
        const DeviceInput input{static_cast<std::uint8_t>(i)};
        if (heldBy(source, input))
            setInput(source, input, false);
    }
}

void RunSession::clearInputs() {
    std::array<bool, kDeviceInputCount> wasHeld{};
    for (int i = 0; i < kDeviceInputCount; ++i)
        wasHeld[std::size_t(i)] = held({static_cast<std::uint8_t>(i)});
    keyState_ = {};
    snesKeyState_ = {};
    if (!observer_)
        return;
    for (int i = 0; i < kDeviceInputCount; ++i)
        if (wasHeld[std::size_t(i)])
            observer_->inputChanged({static_cast<std::uint8_t>(i)});
}

void RunSession::sendState(InputGroup group, InputSource source) {
    if (gameStopped_)
        return;
    if (group == InputGroup::Buttons) {
        const std::uint8_t keys = keyState();
        sim_.setKeyState(simHandle_, keys);
        for (LibraryCallListener *listener : listeners_)
            listener->keyStateSent(steps_, keys, source);
    } else {
        const int pad = padOf(group);
        const std::uint16_t word = snesKeyState(pad);
        sim_.setSnesKeyState(simHandle_, static_cast<std::uint8_t>(pad), word);
        for (LibraryCallListener *listener : listeners_)
            listener->snesKeyStateSent(steps_, pad, word, source);
    }
    checkFault();
}

bool RunSession::heldBy(InputSource source, DeviceInput input) const {
    const DeviceInputInfo &info = inputInfo(input);
    if (info.group == InputGroup::Buttons)
        return (keyState_[at(source)] & info.mask) != 0;
    return (snesKeyState_[at(source)][std::size_t(padOf(info.group))] & info.mask) != 0;
}

bool RunSession::held(DeviceInput input) const {
    for (int s = 0; s < kInputSourceCount; ++s)
        if (heldBy(static_cast<InputSource>(s), input))
            return true;
    return false;
}

std::uint8_t RunSession::keyState() const {
    std::uint8_t combined = 0;
    for (std::uint8_t state : keyState_)
        combined = static_cast<std::uint8_t>(combined | state);
    return combined;
}

std::uint16_t RunSession::snesKeyState(int pad) const {
    std::uint16_t combined = 0;
    for (const auto &pads : snesKeyState_)
        combined = static_cast<std::uint16_t>(combined | pads[std::size_t(pad)]);
    return combined;
}

void RunSession::setKeyMap(const KeyMap &map) {
    releaseSource(InputSource::Keyboard);
    keyMap_ = map;
    if (observer_)
        observer_->keyMapChanged();
}
