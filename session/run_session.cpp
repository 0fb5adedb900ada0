// SPDX-License-Identifier: MIT
// One run of the simulator.
#include "session/run_session.h"

#include "loop/step_scheduler.h"

#include <algorithm>
#include <memory>
#include <utility>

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
    // Its end refers to this session.
    finishTick();
    stepTimer_.stop();
    stepTimer_.setTickHandler({});
}

void RunSession::initGame(const std::string &path) {
    finishTick();
    if (ended_)
        return;
    if (libraryStarting_) {
        pendingLoad_ = PendingLoad{path, pendingLoad_ && pendingLoad_->open};
        return;
    }
    startGame(path);
}

void RunSession::openGame(const std::string &path) {
    finishTick();
    if (ended_)
        return;
    if (libraryStarting_) {
        pendingLoad_ = PendingLoad{path, true};
        return;
    }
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
    // A fault before this load (a tick with no game yet) stopped the timer; the game loaded now
    // must run. A running timer keeps its pace, as start-up leaves it.
    if (!stepTimer_.isActive())
        restartTimer();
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

void RunSession::awaitLibrary() {
    if (!ended_ && simHandle_ == 0 && !gamePath_)
        libraryStarting_ = true;
}

void RunSession::takeStartedLibrary() {
    if (!libraryStarting_)
        return;
    libraryStarting_ = false;
    if (ended_)
        return;
    if (const std::optional<PendingLoad> load = std::exchange(pendingLoad_, std::nullopt)) {
        if (load->open)
            openGame(load->path);
        else
            initGame(load->path);
    }
    // The library learns the keys held meanwhile as it would have from their events.
    if (keyState() != 0)
        sendState(InputGroup::Buttons, InputSource::Keyboard);
    for (int pad = 0; pad < kPadCount; ++pad)
        if (snesKeyState(pad) != 0)
            sendState(pad == 0 ? InputGroup::FirstPad : InputGroup::SecondPad,
                      InputSource::Keyboard);
}

void RunSession::reloadGame() {
    if (gamePath_)
        openGame(std::string(*gamePath_));
}

void RunSession::end() {
    finishTick();
    if (ended_)
        return;
    ended_ = true;
    // The outputs go first: the simulation's end must not find a frame still on its way.
    for (PictureOutput *output : outputs_)
        output->close();
    gameEnding();
    if (!libraryStarting_)
        sim_.exit(simHandle_);
    stepTimer_.stop();
}

std::array<char, GLOWTILE_INFO_SIZE> RunSession::info() {
    finishTick();
    std::array<char, GLOWTILE_INFO_SIZE> buffer{};
    if (gameStopped_ || libraryStarting_)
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
    // No library to call yet: the timer goes on at its pace.
    if (libraryStarting_)
        return;
    // Ticks never overlap: one under way finishes first.
    if (tickUnderWay_)
        return;
    gameTime_ += std::chrono::milliseconds(interval_);
    const int maxSteps =
        scriptStarted_ ? script_->stepLimit(steps_, kMaxStepsPerTick) : kMaxStepsPerTick;
    if (tickWorker_ && sim_.tick) {
        // The host computes while the window goes on; the tick ends on this thread.
        tickUnderWay_ = true;
        stepTimer_.stop();
        auto batch = std::make_shared<SimTickResult>();
        worker().run([tick = sim_.tick, handle = simHandle_, maxSteps,
                      batch] { tick(handle, maxSteps, batch.get()); },
                     [this, batch] { endTick(*batch); });
        return;
    }
    afterTick(runCountedTick(sim_, simHandle_, maxSteps, [this](const Picture &picture, int step) {
        showTickPicture(picture, step);
    }));
}

void RunSession::showTickPicture(const Picture &picture, int step) {
    for (LibraryCallListener *listener : listeners_)
        listener->pictureFetched(steps_ + std::uint64_t(step), picture);
    updatePicture(picture);
}

void RunSession::endTick(const SimTickResult &batch) {
    for (int i = 0; i < batch.pictureCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        showTickPicture(static_cast<const Picture &>(batch.pictures[at]),
                        int(batch.pictureSteps[at]));
    }
    tickUnderWay_ = false;
    countTick({batch.interval, batch.steps});
    // What came during the tick, in the order it came, before the window repaints: a key held
    // during the tick reaches the library as soon as the tick lets it.
    std::vector<std::function<void()>> waiting;
    waiting.swap(waiting_);
    for (auto &step : waiting)
        step();
    if (observer_ && !ended_)
        observer_->tickEnded();
}

void RunSession::afterTick(const TickSteps &ran) {
    countTick(ran);
    if (observer_)
        observer_->tickEnded();
}

void RunSession::countTick(const TickSteps &ran) {
    interval_ = ran.interval;
    steps_ += std::uint64_t(ran.steps);
    restartTimer();
    checkFault();
    for (LibraryCallListener *listener : listeners_)
        listener->tickEnded(steps_);
    if (scriptStarted_)
        feedScript();
}

TickWorker &RunSession::worker() {
    return *tickWorker_;
}

void RunSession::whenNoTick(std::function<void()> step) {
    if (tickUnderWay_)
        waiting_.push_back(std::move(step));
    else
        step();
}

void RunSession::finishTick() {
    if (tickUnderWay_)
        tickWorker_->finish();
}

void RunSession::restartTimer() {
    // After a tick counted from its beginning, else from now (see StepTimer::start).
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
    if (gameStopped_ || libraryStarting_)
        return;
    // During a tick each change waits for its end, with the value it had, so that every step
    // of the tick sees the same keys and the library gets every change once, in order.
    const std::uint8_t keys = keyState();
    const int pad = group == InputGroup::Buttons ? 0 : padOf(group);
    const std::uint16_t word = snesKeyState(pad);
    whenNoTick([this, group, source, keys, pad, word] {
        if (gameStopped_ || ended_)
            return;
        if (group == InputGroup::Buttons) {
            sim_.setKeyState(simHandle_, keys);
            for (LibraryCallListener *listener : listeners_)
                listener->keyStateSent(steps_, keys, source);
        } else {
            sim_.setSnesKeyState(simHandle_, static_cast<std::uint8_t>(pad), word);
            for (LibraryCallListener *listener : listeners_)
                listener->snesKeyStateSent(steps_, pad, word, source);
        }
        checkFault();
    });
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
