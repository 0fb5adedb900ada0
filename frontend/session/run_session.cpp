// SPDX-License-Identifier: MIT
// One run of the simulator.
#include "frontend/session/run_session.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

namespace {
std::size_t at(InputSource source) {
    return static_cast<std::size_t>(source);
}
} // namespace

RunSession::RunSession(SimLibrary &library, StepTimer &stepTimer)
    : guard_(library), stepTimer_(stepTimer) {
    library.setOwnWindowListener([this](bool shown) {
        QMetaObject::invokeMethod(
            &context_, [this, shown] { setOwnWindow(shown); }, Qt::AutoConnection);
    });
    if (!library.hosted())
        windowWatch_.emplace(guard_, [this](bool shown) { setOwnWindow(shown); });
    stepTimer_.setTickHandler([this] { tick(); });
    stepTimer_.start(interval_);
}

RunSession::~RunSession() {
    // The listeners may be gone already (made after the session, they end before it): what
    // ends from here on is told to no one.
    listeners_.clear();
    // Its end refers to this session: a tick, or an Exit or Init (whose end may send the next).
    while (guard_.away())
        tickWorker_->finish();
    guard_.simLibrary().setOwnWindowListener({});
    stepTimer_.stop();
    stepTimer_.setTickHandler({});
}

bool RunSession::putOff(std::function<void()> again) {
    if (!guard_.insideCall() && awayCall_ == AwayCall::None)
        return false;
    guard_.whenFree(std::move(again));
    return true;
}

bool RunSession::putOffAfterTick(std::function<void()> again) {
    if (putOff(again))
        return true;
    finishTick();
    // The tick's end may have sent a call of its own away (a Help/Info that waited for it).
    return putOff(std::move(again));
}

void RunSession::initGame(const std::string &path) {
    if (putOffAfterTick([this, path] { initGame(path); }))
        return;
    if (ended_)
        return;
    if (hostStarting_) {
        pendingLoad_ = PendingLoad{path, pendingLoad_ && pendingLoad_->open};
        return;
    }
    startGame(path, false);
}

void RunSession::openGame(const std::string &path) {
    if (putOffAfterTick([this, path] { openGame(path); }))
        return;
    if (ended_)
        return;
    if (hostStarting_) {
        pendingLoad_ = PendingLoad{path, true};
        return;
    }
    gameEnding();
    // A playback is of one game: the new one runs live.
    if (playbackStarted_)
        endPlayback();
    // A stopped game is still ended: the binding answers at once when its host is gone.
    exitGame([this, path] { startGame(path, true); });
}

void RunSession::callAway(AwayCall what, std::function<void()> work, std::function<void()> done) {
    guard_.setAway(true);
    // No tick could run meanwhile (at fast forward's full speed the timer would spin); the
    // call's end sets the pace again.
    stepTimer_.stop();
    setAwayCall(what);
    worker().run(std::move(work), [this, done = std::move(done)] {
        guard_.setAway(false);
        done();
    });
}

void RunSession::setAwayCall(AwayCall call) {
    if (call == awayCall_)
        return;
    awayCall_ = call;
    for (SessionEvents *listener : listeners_)
        listener->awayCallChanged(call);
}

void RunSession::exitGame(std::function<void()> next) {
    const auto ended = [this, next = std::move(next)] {
        for (SessionEvents *listener : listeners_)
            listener->gameEnded();
        next();
    };
    if (!callsAway()) {
        guard_.call([this](SimLibrary &library) { library.exit(simHandle_); });
        ended();
        return;
    }
    // The gate stays busy from here to the end of the next call (an Init follows at once),
    // so that nothing reaches the library between the two.
    callAway(
        AwayCall::Ending,
        [&library = guard_.simLibrary(), handle = simHandle_] { library.exit(handle); }, ended);
}

void RunSession::startGame(const std::string &path, bool opened) {
    // A new load is a fresh start: the hosted binding starts a new host for it.
    gameStopped_ = false;
    stopReason_.clear();
    if (!callsAway()) {
        const std::uint32_t handle =
            guard_.call([&](SimLibrary &library) { return library.init(path.c_str()); });
        gameInitialized(path, handle, opened);
        return;
    }
    auto handle = std::make_shared<std::uint32_t>(0);
    callAway(
        AwayCall::Starting,
        [&library = guard_.simLibrary(), path, handle] { *handle = library.init(path.c_str()); },
        [this, path, handle, opened] {
            setAwayCall(AwayCall::None);
            gameInitialized(path, *handle, opened);
        });
}

void RunSession::gameInitialized(const std::string &path, std::uint32_t handle, bool opened) {
    simHandle_ = handle;
    gamePath_ = path;
    gameTime_ = {};
    steps_ = 0;
    // An opened game starts at the load's pace, and a replay from its Init starts there too.
    if (opened)
        interval_ = kLoadIntervalMs;
    loadInterval_ = interval_;
    checkFault();
    // A fault before this load (a tick with no game yet) stopped the timer; the game loaded now
    // must run. A running timer keeps its pace, as start-up leaves it.
    if (!stepTimer_.isActive())
        restartTimer();
    for (SessionEvents *listener : listeners_)
        listener->gameStarted(path);
    if (playback_) {
        playbackStarted_ = true;
        feedPlayback();
    }
    if (opened)
        restartTimer();
    // What came during the load (keys, a command) reaches the new game now, in order.
    guard_.settle();
}

void RunSession::gameEnding() {
    for (SessionEvents *listener : listeners_)
        listener->gameEnding(steps_);
}

void RunSession::checkFault() {
    if (gameStopped_)
        return;
    const char *why = guard_.simLibrary().fault();
    if (!why)
        return;
    gameStopped_ = true;
    stopReason_ = why;
    stepTimer_.stop();
    for (SessionEvents *listener : listeners_)
        listener->gameStopped(stopReason_);
}

void RunSession::holdTicks() {
    stepTimer_.stop();
}

void RunSession::startTicking() {
    if (!ended_ && !stepTimer_.isActive())
        restartTimer();
}

void RunSession::setLibraryStarting() {
    if (!ended_ && simHandle_ == 0 && !gamePath_)
        hostStarting_ = true;
}

void RunSession::takeStartedLibrary() {
    if (!hostStarting_)
        return;
    hostStarting_ = false;
    if (ended_)
        return;
    if (const std::optional<PendingLoad> load = std::exchange(pendingLoad_, std::nullopt)) {
        if (load->open)
            openGame(load->path);
        else
            initGame(load->path);
    }
    // The library learns the keys held meanwhile as it would have from their events, each
    // group once, on behalf of a source that holds some of it.
    for (const InputGroup group :
         {InputGroup::Buttons, InputGroup::FirstPad, InputGroup::SecondPad})
        if (const std::optional<InputSource> source = holderOf(group))
            sendState(group, *source);
    guard_.settle();
}

std::optional<InputSource> RunSession::holderOf(InputGroup group) const {
    for (int s = 0; s < kInputSourceCount; ++s) {
        const std::size_t source = std::size_t(s);
        const bool holds = group == InputGroup::Buttons
                               ? keyState_[source] != 0
                               : snesKeyState_[source][std::size_t(padOf(group))] != 0;
        if (holds)
            return static_cast<InputSource>(s);
    }
    return std::nullopt;
}

void RunSession::reloadGame() {
    if (putOff([this] { reloadGame(); }))
        return;
    if (gamePath_)
        openGame(std::string(*gamePath_));
}

void RunSession::end() {
    if (putOffAfterTick([this] { end(); }))
        return;
    if (ended_)
        return;
    ended_ = true;
    // The outputs go first: the simulation's end must not find a frame still on its way.
    for (PictureOutput *output : outputs_)
        output->close();
    gameEnding();
    stepTimer_.stop();
    if (hostStarting_) {
        guard_.settle();
        return;
    }
    exitGame([this] {
        setAwayCall(AwayCall::None);
        guard_.settle();
    });
}

std::array<char, GLOWTILE_INFO_SIZE> RunSession::info() {
    finishTick();
    std::array<char, GLOWTILE_INFO_SIZE> buffer{};
    // Inside another call, or with an Init, Exit or Info away, there is no answer to wait for:
    // the caller asks once it is free.
    if (gameStopped_ || hostStarting_ || guard_.busy())
        return buffer;
    guard_.call([&](SimLibrary &library) {
        library.info(buffer.data(), static_cast<std::int32_t>(buffer.size()));
    });
    checkFault();
    guard_.settle();
    return buffer;
}

void RunSession::askInfo(std::function<void(const InfoText &text)> answered) {
    guard_.whenFree([this, answered = std::move(answered)] {
        if (!callsAway() || gameStopped_ || hostStarting_) {
            answered(info());
            return;
        }
        auto text = std::make_shared<InfoText>();
        callAway(
            AwayCall::Info,
            [&library = guard_.simLibrary(), text] {
                library.info(text->data(), static_cast<std::int32_t>(text->size()));
            },
            [this, text, answered] {
                setAwayCall(AwayCall::None);
                restartTimer();
                checkFault();
                // What waited goes out before the answer, which may wait for the user.
                guard_.settle();
                answered(gameStopped_ ? InfoText{} : *text);
            });
    });
}

bool RunSession::readyToTick() const {
    // A tick by hand while stopped does nothing; the timer stands still until the next load.
    // While the library still starts the timer goes on at its pace, calling nothing. Ticks
    // never overlap, nor does a tick start inside another call: a tick that comes while the
    // library is busy is dropped, not made up for later.
    return !ended_ && !gameStopped_ && !hostStarting_ && !guard_.busy();
}

void RunSession::tick() {
    if (keyCallAway_) {
        // A key call made on this thread would have held the timer's tick back until it
        // returned, not dropped it: the tick comes once the key call is back, behind what
        // came before it, as it would have. The timer rests until then, stopped inside its own
        // turn so that the tick keeps its pace.
        stepTimer_.stop();
        guard_.whenFree([this] { tick(); });
        return;
    }
    if (!readyToTick())
        return;
    TickRun run;
    run.until = steps_ + 1;
    run.timerTick = true;
    runTicks(run);
}

int RunSession::tickStretch(int maxTicks, std::uint64_t until, const RecordedPictures *checked) {
    if (!readyToTick() || steps_ >= until)
        return 0;
    TickRun run;
    run.until = until;
    run.maxTicks = maxTicks;
    run.checked = checked;
    // The worker's thread runs one tick at a time.
    run.timerTick = tickWorker_ && guard_.simLibrary().hosted();
    return runTicks(run);
}

int RunSession::runTicks(TickRun &run) {
    int ran = 0;
    while (!gameStopped_ && steps_ < run.until) {
        // The replay's inputs due at this step reach the library before its next step does; a
        // live run's came at the end of the tick before (or at the load).
        if (run.quiet)
            feedInputs(run.quiet->inputs, run.quiet);
        makeStretchLimits(run);
        const SimStretchLimits &limits = stretchLimits_;
        if (run.timerTick) {
            gameTime_ += std::chrono::milliseconds(interval_);
            const int maxSteps = int(limits.cutAt);
            if (tickWorker_ && guard_.simLibrary().hosted()) {
                // The host computes while the window goes on; the tick ends on this thread.
                guard_.setAway(true);
                // A tick held back by a key call stopped the timer in its own turn already;
                // stopping it again would lose the pace that turn kept.
                if (stepTimer_.isActive())
                    stepTimer_.stop();
                auto batch = std::make_shared<SimTickResult>();
                worker().run([&library = guard_.simLibrary(), handle = simHandle_, maxSteps,
                              batch] { library.tick(handle, maxSteps, *batch); },
                             [this, batch] { endTick(*batch); });
                return 1;
            }
            SimTickResult batch;
            guard_.call([&](SimLibrary &library) {
                library.tick(simHandle_, maxSteps, batch,
                             [this](const SimTickResult &sofar) { showNewPictures(sofar); });
            });
            endTick(batch);
            return 1;
        }
        // A replay is inside its own call of the gate, from its Exit to its step.
        if (run.quiet)
            run.quiet->simLibrary->stretch(simHandle_, limits, stretch_);
        else
            guard_.call(
                [&](SimLibrary &library) { library.stretch(simHandle_, limits, stretch_); });
        if (!run.quiet) {
            // As a tick that found the library gone: the time goes on, the fault stops the game.
            if (stretch_.ticks == 0) {
                gameTime_ += std::chrono::milliseconds(interval_);
                SimTickResult none;
                none.interval = interval_;
                endTick(none);
                return 1;
            }
            // The inputs the library took inside the stretch are those due before its end.
            carriedBefore_ = steps_;
            for (int t = 0; t < stretch_.ticks; ++t)
                carriedBefore_ += std::uint64_t(stretch_.tick[std::size_t(t)].steps);
            for (int t = 0; t < stretch_.ticks; ++t) {
                gameTime_ += std::chrono::milliseconds(interval_);
                endTick(stretch_.tick[std::size_t(t)]);
            }
            carriedBefore_ = 0;
            return stretch_.ticks;
        }
        checkFault();
        for (int t = 0; t < stretch_.ticks; ++t)
            endQuietTick(stretch_.tick[std::size_t(t)], run);
        ran += stretch_.ticks;
        // A library that ran nothing and says no fault would be asked for ever.
        if (stretch_.ticks == 0 || stretch_.tick[std::size_t(stretch_.ticks - 1)].steps == 0 ||
            replayStop_)
            break;
    }
    return ran;
}

void RunSession::makeStretchLimits(const TickRun &run) {
    // What the host's answer can say: no stretch needs to reach further.
    constexpr std::uint64_t kFar = std::numeric_limits<std::int32_t>::max();
    const std::uint64_t left = run.until - steps_;
    std::uint64_t room = run.timerTick ? std::uint64_t(kMaxStepsPerTick) : kFar;
    const bool checkedHere = run.checked && !guard_.simLibrary().hosted();
    const int maxTicks =
        run.timerTick || checkedHere ? 1 : std::clamp(run.maxTicks, 1, kMaxTicksPerStretch);
    // A replay must stand exactly at its step; a live stretch looks no further ahead for its
    // inputs and pictures than its ticks can reach.
    if (run.quiet)
        room = std::min(room, left);
    else
        room = std::min(room, std::uint64_t(maxTicks) * kMaxStepsPerTick);
    Playback *const inputs = run.quiet          ? &run.quiet->inputs
                             : playbackStarted_ ? playback_
                                                : nullptr;
    SimStretchLimits &limits = stretchLimits_;
    limits.inputs.clear();
    limits.pictures.clear();
    limits.checkedUntil = 0;
    // A live stretch carries the playback's inputs; the timer's tick and a replay (which
    // feeds its own) end where the next one is due.
    const bool carries = inputs && !run.quiet && maxTicks > 1;
    std::uint64_t cut = room;
    if (carries)
        cut = std::uint64_t(inputs->stretchReach(steps_, int(room), kMaxStretchInputs, ahead_));
    else if (inputs)
        cut = std::uint64_t(inputs->stepLimit(steps_, int(room)));
    // In this process a stretch saves nothing: a checked one goes tick by tick, with the
    // check on this side. Through a host it carries the recorded pictures.
    if (run.checked && !checkedHere && !run.timerTick && run.checked->checkedThrough() > steps_) {
        const std::uint64_t through = std::min(run.checked->checkedThrough(), steps_ + cut);
        const std::uint64_t covered = run.checked->recordedBetween(
            steps_, through, kMaxStretchPictureChecks, limits.pictures);
        // Up to where the recorded pictures go with it.
        cut = covered - steps_;
        limits.checkedUntil = std::uint32_t(cut);
    }
    if (carries) {
        // As feedInputs() would hand them over one by one: the whole byte or word, with what
        // the other sources hold.
        std::uint8_t keys = keyState_[at(InputSource::Replay)];
        std::array<std::uint16_t, kPadCount> pads = snesKeyState_[at(InputSource::Replay)];
        for (const PlaybackInputAt &due : ahead_) {
            if (due.step >= steps_ + cut)
                break;
            const PlaybackInput &input = due.input;
            if (input.pad)
                pads[input.padIndex & 1] = input.value;
            else
                keys = static_cast<std::uint8_t>(input.value);
            PlaybackInput whole = input;
            whole.value = input.pad ? pads[input.padIndex & 1] : keys;
            limits.inputs.push_back({std::uint32_t(due.step - steps_),
                                     std::uint8_t(input.pad ? 1 + (input.padIndex & 1) : 0),
                                     sentValue(whole)});
        }
    }
    limits.maxTicks = maxTicks;
    limits.cutAt = std::uint32_t(cut);
    limits.startBefore = std::uint32_t(std::clamp<std::uint64_t>(left, 1, cut));
}

std::uint16_t RunSession::sentValue(const PlaybackInput &input) const {
    std::uint16_t others = 0;
    for (int s = 0; s < kInputSourceCount; ++s)
        if (static_cast<InputSource>(s) != InputSource::Replay)
            others = static_cast<std::uint16_t>(
                others | (input.pad ? snesKeyState_[std::size_t(s)][input.padIndex & 1]
                                    : keyState_[std::size_t(s)]));
    return static_cast<std::uint16_t>(input.value | others);
}

void RunSession::endQuietTick(const SimTickResult &batch, const TickRun &run) {
    for (int i = 0; i < batch.pictureCount; ++i)
        run.quiet->check(steps_ + batch.pictureSteps[std::size_t(i)],
                         batch.pictures[std::size_t(i)]);
    steps_ += std::uint64_t(batch.steps);
    // The game's clock as it went the first time: each tick after the pause the one before
    // asked for.
    gameTime_ += std::chrono::milliseconds(interval_);
    interval_ = batch.interval;
    if (run.quiet->progress)
        run.quiet->progress(steps_, run.until);
}

void RunSession::showNewPictures(const SimTickResult &batch) {
    for (; picturesShown_ < batch.pictureCount; ++picturesShown_) {
        const auto at = static_cast<std::size_t>(picturesShown_);
        const Picture &picture = batch.pictures[at];
        for (SessionEvents *listener : listeners_)
            listener->pictureFetched(steps_ + std::uint64_t(batch.pictureSteps[at]), picture);
        if (!picturesHeld_)
            glowTileOutput(picture);
    }
}

void RunSession::endTick(const SimTickResult &batch) {
    // Those that came on the worker, or all at once from the host: the rest came as they came.
    showNewPictures(batch);
    picturesShown_ = 0;
    guard_.setAway(false);
    interval_ = batch.interval;
    steps_ += std::uint64_t(batch.steps);
    restartTimer();
    checkFault();
    for (SessionEvents *listener : listeners_)
        listener->tickCounted(steps_);
    if (playbackStarted_)
        feedPlayback();
    // What came during the tick, in the order it came, before the window repaints: a key held
    // during the tick reaches the library as soon as the tick lets it.
    guard_.settle();
    if (!ended_)
        for (SessionEvents *listener : listeners_)
            listener->tickEnded();
}

TickWorker &RunSession::worker() {
    return *tickWorker_;
}

void RunSession::whenLibraryFree(std::function<void()> step) {
    guard_.whenFree(std::move(step));
}

void RunSession::setOwnWindow(bool shown) {
    if (shown == ownWindow_)
        return;
    ownWindow_ = shown;
    for (SessionEvents *listener : listeners_)
        listener->ownWindowChanged(shown);
}

void RunSession::finishTick() {
    // A tick's end may send the keys that came during it, each away in its turn, and a tick
    // held back by them follows: all of them end before the caller goes on.
    while (guard_.away() && awayCall_ == AwayCall::None)
        tickWorker_->finish();
}

void RunSession::restartTimer() {
    // After a tick counted from its beginning, else from now (see StepTimer::start).
    if (!paused_ && !gameStopped_)
        stepTimer_.start(pacedInterval());
}

int RunSession::pacedInterval() {
    if (!fastForward_)
        return interval_;
    if (fastForwardSpeed_ == 0)
        return 0;
    paceRemainder_ += interval_;
    const int wait = paceRemainder_ / fastForwardSpeed_;
    paceRemainder_ -= wait * fastForwardSpeed_;
    return wait;
}

void RunSession::setFastForward(bool on) {
    if (on == fastForward_)
        return;
    fastForward_ = on;
    paceRemainder_ = 0;
    // At once: the countdown under way was set at the other pace.
    if (!ended_ && !callRunning() && stepTimer_.isActive())
        restartTimer();
}

bool RunSession::replayTo(Playback &playback, std::uint64_t step,
                          std::chrono::milliseconds gameTime, const ReplayCheck &check,
                          const ReplayProgress &progress, const ReplayStart *start) {
    if (ended_ || gameStopped_ || hostStarting_ || !gamePath_ || guard_.busy() ||
        (playback_ && !playbackStarted_))
        return false;
    const std::string path = *gamePath_;
    // During a playback the playback's own inputs stand as the replay left them.
    QuietRun quiet{playback, check, progress};
    // One call of the gate from the Exit to the step: the progress may let events in (a
    // window's progress bar), and whatever they bring waits until the library stands there.
    replaying_ = true;
    replayStop_ = false;
    guard_.call([&](SimLibrary &library) {
        quiet.simLibrary = &library;
        if (start) {
            simHandle_ = start->begin();
            steps_ = start->steps;
            gameTime_ = start->gameTime;
            interval_ = start->interval;
            quiet.keys = start->keys;
            quiet.pads = start->pads;
        } else {
            library.exit(simHandle_);
            simHandle_ = library.init(path.c_str());
            steps_ = 0;
            gameTime_ = {};
            interval_ = loadInterval_;
        }
        checkFault();
        TickRun run;
        run.until = step;
        run.maxTicks = kMaxTicksPerStretch;
        run.quiet = &quiet;
        runTicks(run);
    });
    replaying_ = false;
    replayStop_ = false;
    // Stopped short, the run stands where its ticks brought the clock.
    if (steps_ == step)
        gameTime_ = gameTime;
    for (SessionEvents *listener : listeners_)
        listener->rewound(steps_);
    if (playback_) {
        // A playback goes on from there: its inputs at that step and later come again, and
        // the inputs it holds are those it held then.
        std::array<bool, kDeviceInputCount> wasHeld{};
        for (int i = 0; i < kDeviceInputCount; ++i)
            wasHeld[std::size_t(i)] = held({static_cast<std::uint8_t>(i)});
        keyState_[at(InputSource::Replay)] = quiet.keys;
        snesKeyState_[at(InputSource::Replay)] = quiet.pads;
        for (int i = 0; i < kDeviceInputCount; ++i)
            if (const DeviceInput input{static_cast<std::uint8_t>(i)};
                held(input) != wasHeld[std::size_t(i)])
                for (SessionEvents *listener : listeners_)
                    listener->inputChanged(input, held(input));
        if (!playback_->goBackTo(steps_))
            endPlayback();
        else
            feedPlayback();
    } else {
        // The library learns every key held now, as if pressed again: it knows only those of
        // the replay.
        for (const InputGroup group :
             {InputGroup::Buttons, InputGroup::FirstPad, InputGroup::SecondPad})
            sendState(group, holderOf(group).value_or(InputSource::Keyboard));
    }
    restartTimer();
    guard_.settle();
    return true;
}

void RunSession::showPicture(const Picture &picture, std::chrono::milliseconds gameTime) {
    for (PictureOutput *output : outputs_)
        output->showPicture(picture, gameTime);
}

void RunSession::pause() {
    paused_ = true;
    stepTimer_.stop();
}

void RunSession::resume() {
    if (!paused_ || ended_)
        return;
    paused_ = false;
    // A hosted Init, Exit or Info away sets the pace once it is back.
    if (!guard_.away() || awayCall_ == AwayCall::None)
        restartTimer();
}

void RunSession::glowTileOutput(const Picture &pixels) {
    for (PictureOutput *output : outputs_)
        output->showPicture(pixels, gameTime_);
}

void RunSession::addListener(SessionEvents &listener) {
    listeners_.push_back(&listener);
}

void RunSession::removeListener(SessionEvents &listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &listener),
                     listeners_.end());
}

void RunSession::playBack(Playback *playback) {
    if (playbackStarted_)
        endPlayback();
    playback_ = playback;
    if (playback_)
        clearInputs();
}

void RunSession::feedPlayback() {
    feedInputs(*playback_, nullptr);
    if (playback_->finished(steps_))
        endPlayback();
}

void RunSession::feedInputs(Playback &playback, QuietRun *quiet) {
    const std::size_t source = at(InputSource::Replay);
    std::uint8_t &keys = quiet ? quiet->keys : keyState_[source];
    std::array<std::uint16_t, kPadCount> &pads = quiet ? quiet->pads : snesKeyState_[source];
    for (const PlaybackInput &input : playback.takeDue(steps_)) {
        if (input.pad)
            pads[input.padIndex & 1] = input.value;
        else
            keys = static_cast<std::uint8_t>(input.value);
        if (quiet) {
            // Inside the replay's call, heard by no one: the library alone knows them.
            if (input.pad)
                quiet->simLibrary->setSnesKeyState(simHandle_, input.padIndex, input.value);
            else
                quiet->simLibrary->setKeyState(simHandle_, static_cast<std::uint8_t>(input.value));
            continue;
        }
        const InputGroup group = !input.pad            ? InputGroup::Buttons
                                 : input.padIndex == 0 ? InputGroup::FirstPad
                                                       : InputGroup::SecondPad;
        for (int i = 0; i < kDeviceInputCount; ++i)
            if (const DeviceInput changed{static_cast<std::uint8_t>(i)};
                inputInfo(changed).group == group)
                for (SessionEvents *listener : listeners_)
                    listener->inputChanged(changed, held(changed));
        sendState(group, InputSource::Replay, steps_ < carriedBefore_);
    }
}

void RunSession::endPlayback() {
    playback_ = nullptr;
    playbackStarted_ = false;
    releaseSource(InputSource::Replay);
    for (SessionEvents *listener : listeners_)
        listener->playbackEnded();
}

void RunSession::addOutput(PictureOutput &output) {
    outputs_.push_back(&output);
}

void RunSession::removeOutput(PictureOutput &output) {
    outputs_.erase(std::remove(outputs_.begin(), outputs_.end(), &output), outputs_.end());
}

void RunSession::setInput(InputSource source, DeviceInput input, bool down) {
    if (ended_ || (playback_ && source != InputSource::Replay))
        return;
    const DeviceInputInfo &info = inputInfo(input);
    if (info.group == InputGroup::Buttons) {
        std::uint8_t &field = keyState_[at(source)];
        field = static_cast<std::uint8_t>(down ? field | info.mask : field & ~info.mask);
    } else {
        std::uint16_t &field = snesKeyState_[at(source)][std::size_t(padOf(info.group))];
        field = static_cast<std::uint16_t>(down ? field | info.mask : field & ~info.mask);
    }
    const bool nowHeld = held(input);
    for (SessionEvents *listener : listeners_)
        listener->inputChanged(input, nowHeld);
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
    for (int i = 0; i < kDeviceInputCount; ++i)
        if (wasHeld[std::size_t(i)])
            for (SessionEvents *listener : listeners_)
                listener->inputChanged({static_cast<std::uint8_t>(i)}, false);
}

void RunSession::sendState(InputGroup group, InputSource source, bool already) {
    if (gameStopped_ || hostStarting_)
        return;
    // While the library is busy (a tick, or a call that runs a message loop of its own) each
    // change waits for its end, with the value it had, so that every step of a tick sees the
    // same keys and the library gets every change once, in order.
    const std::uint8_t keys = keyState();
    const int pad = group == InputGroup::Buttons ? 0 : padOf(group);
    const std::uint16_t word = snesKeyState(pad);
    guard_.whenFree([this, group, source, keys, pad, word, already] {
        if (gameStopped_ || ended_)
            return;
        const auto call = [group, handle = simHandle_, keys, pad, word](SimLibrary &library) {
            if (group == InputGroup::Buttons)
                library.setKeyState(handle, keys);
            else
                library.setSnesKeyState(handle, static_cast<std::uint8_t>(pad), word);
        };
        const auto sent = [this, group, source, keys, pad, word] {
            for (SessionEvents *listener : listeners_)
                if (group == InputGroup::Buttons)
                    listener->keyStateSent(steps_, keys, source);
                else
                    listener->snesKeyStateSent(steps_, pad, word, source);
            checkFault();
            guard_.settle();
        };
        // An input that a stretch carried has reached the library already: only the
        // listeners hear of it.
        if (already || !callsAway()) {
            if (!already)
                guard_.call(call);
            sent();
            return;
        }
        // A hosted key call waits for its host like a tick: it goes to the worker, one call
        // for each change as here, and the gate stays busy until it is back, so that the
        // next change, a tick or a load waits for it in the order it came. No tick can run
        // meanwhile, so the steps it is told at are those of its call.
        keyCallAway_ = true;
        guard_.setAway(true);
        worker().run([call, &library = guard_.simLibrary()] { call(library); },
                     [this, sent] {
                         keyCallAway_ = false;
                         guard_.setAway(false);
                         sent();
                     });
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
    for (SessionEvents *listener : listeners_)
        listener->keyMapChanged();
}
