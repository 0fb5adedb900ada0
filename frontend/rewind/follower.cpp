// SPDX-License-Identifier: MIT
// The library that follows the live game a distance behind.
#include "frontend/rewind/follower.h"

#include "frontend/session/run_session.h"
#include "simapi/sim_library.h"

#include <algorithm>
#include <limits>
#include <vector>

Follower::Follower(RunSession &session, SimLibrary &library)
    : session_(session), library_(&library),
      worker_([this] { return due(); }, [this](Worker::Lock &lock) { return turn(lock); }) {}

Follower::~Follower() {
    {
        Worker::Lock lock = worker_.lock();
        // Nothing more is due: the thread ends after the turn under way.
        initDue_ = false;
        following_ = false;
        worker_.wake();
    }
    worker_.stop();
    if (initialised_)
        library_->exit(handle_);
}

void Follower::setDistance(std::chrono::milliseconds distance) {
    Worker::Lock lock = worker_.lock();
    distance_ = distance;
}

std::uint64_t Follower::steps() const {
    Worker::Lock lock = worker_.lock();
    return steps_;
}

std::uint64_t Follower::target() const {
    Worker::Lock lock = worker_.lock();
    return target_;
}

bool Follower::lost() const {
    Worker::Lock lock = worker_.lock();
    return lost_;
}

std::size_t Follower::inputsWaiting() const {
    Worker::Lock lock = worker_.lock();
    return inputs_.size();
}

void Follower::waitUntilIdle() const {
    worker_.waitUntilIdle();
}

bool Follower::caughtUp() const {
    Worker::Lock lock = worker_.lock();
    return caughtUp_;
}

std::optional<Follower::Stand> Follower::stand(std::uint64_t upTo) {
    {
        Worker::Lock lock = worker_.lock();
        if (!following_ || lost_ || initDue_ || !initialised_ || !caughtUp_ || target_ > upTo)
            return std::nullopt;
    }
    // Nothing moves its target meanwhile: the live game stands still while it goes back.
    worker_.waitUntilIdle();
    Worker::Lock lock = worker_.lock();
    if (lost_ || steps_ != target_)
        return std::nullopt;
    // The game is the run's from now on: the follower is no longer due.
    following_ = false;
    return Stand{library_, handle_, steps_, targetTime_, interval_, keys_, pads_};
}

void Follower::catchUp(const std::string &path, const std::vector<TimedInput> &inputsSinceInit,
                       const std::vector<LiveTick> &ticks) {
    {
        Worker::Lock lock = worker_.lock();
        path_ = path;
        worker_.start(lock);
    }
    takeOver(*library_, handle_, inputsSinceInit, ticks);
}

void Follower::takeOver(SimLibrary &library, std::uint32_t handle,
                        const std::vector<TimedInput> &inputsSinceInit,
                        const std::vector<LiveTick> &ticks) {
    Worker::Lock lock = worker_.lock();
    ++generation_;
    // Its own library has a game to end only once it had an Init.
    initialised_ = &library != library_ || initialised_;
    library_ = &library;
    handle_ = handle;
    initDue_ = true;
    following_ = true;
    lost_ = false;
    caughtUp_ = false;
    steps_ = 0;
    target_ = 0;
    interval_ = 0;
    keys_ = 0;
    pads_ = {};
    inputs_.assign(inputsSinceInit.begin(), inputsSinceInit.end());
    ticks_.assign(ticks.begin(), ticks.end());
    if (ticks_.empty())
        lost_ = true;
    else
        moveTarget();
    worker_.wake();
}

bool Follower::due() const {
    return initDue_ || (following_ && !lost_ && steps_ < target_);
}

void Follower::gameStarted(const std::string &path) {
    Worker::Lock lock = worker_.lock();
    ++generation_;
    path_ = path;
    initDue_ = true;
    following_ = true;
    lost_ = false;
    steps_ = 0;
    target_ = 0;
    ticks_.clear();
    inputs_.clear();
    ticks_.push_back({0, session_.gameTime()});
    caughtUp_ = false;
    interval_ = 0;
    keys_ = 0;
    pads_ = {};
    worker_.start(lock);
    worker_.wake();
}

void Follower::keyStateSent(std::uint64_t steps, std::uint8_t keys, InputSource source) {
    (void)source;
    Worker::Lock lock = worker_.lock();
    if (following_)
        inputs_.push_back({steps, {false, 0, keys}});
}

void Follower::snesKeyStateSent(std::uint64_t steps, int pad, std::uint16_t word,
                                InputSource source) {
    (void)source;
    Worker::Lock lock = worker_.lock();
    if (following_)
        inputs_.push_back({steps, {true, static_cast<std::uint8_t>(pad), word}});
}

void Follower::tickCounted(std::uint64_t steps) {
    Worker::Lock lock = worker_.lock();
    if (!following_)
        return;
    ticks_.push_back({steps, session_.gameTime()});
    moveTarget();
    worker_.wake();
}

void Follower::moveTarget() {
    // The newest tick at least the distance back; the ones before it are no longer needed.
    const std::chrono::milliseconds now = ticks_.back().gameTime;
    while (ticks_.size() > 1 && now - ticks_[1].gameTime >= distance_)
        ticks_.pop_front();
    if (now - ticks_.front().gameTime >= distance_ && ticks_.front().step >= target_) {
        target_ = ticks_.front().step;
        targetTime_ = ticks_.front().gameTime;
    }
}

void Follower::rewound(std::uint64_t steps) {
    Worker::Lock lock = worker_.lock();
    if (!following_)
        return;
    // The live game goes on from an earlier step: what came after it never happened. A
    // follower already past that step cannot go back (it has no state to go back to either).
    while (!inputs_.empty() && inputs_.back().step >= steps)
        inputs_.pop_back();
    while (!ticks_.empty() && ticks_.back().step > steps)
        ticks_.pop_back();
    if (steps_ > steps || target_ > steps || ticks_.empty())
        lost_ = true;
    // The clock of the run stands where the tick it went back to ended.
    if (!ticks_.empty())
        ticks_.back().gameTime = session_.gameTime();
}

void Follower::gameEnding(std::uint64_t steps) {
    (void)steps;
    stopFollowing();
}

void Follower::gameStopped(const std::string &why) {
    (void)why;
    stopFollowing();
}

void Follower::stop() {
    stopFollowing();
}

void Follower::stopFollowing() {
    Worker::Lock lock = worker_.lock();
    following_ = false;
    initDue_ = false;
    ticks_.clear();
    inputs_.clear();
}

Worker::Next Follower::turn(Worker::Lock &lock) {
    const std::uint64_t generation = generation_;
    if (initDue_) {
        initDue_ = false;
        const std::string path = path_;
        const bool wasInitialised = std::exchange(initialised_, false);
        const std::uint32_t old = handle_;
        SimLibrary &library = *library_;
        lock.unlock();
        if (wasInitialised)
            library.exit(old);
        const std::uint32_t handle = library.init(path.c_str());
        const bool failed = library.fault() != nullptr;
        lock.lock();
        if (generation != generation_)
            return Worker::Next::again();
        handle_ = handle;
        initialised_ = true;
        // Its first tick comes at the pace of the live game's first.
        interval_ = RunSession::kLoadIntervalMs;
        // A game younger than the distance: the follower stands at its Init, where it should.
        caughtUp_ = target_ == 0;
        if (failed)
            lost_ = true;
        return Worker::Next::again();
    }
    if (!due())
        return Worker::Next::sleep();
    // The calls due at this step first, as the live library got them after the tick that ended
    // here; then the ticks up to the next call or the target, in one request.
    std::vector<PlaybackInput> calls;
    while (!inputs_.empty() && inputs_.front().step <= steps_) {
        const PlaybackInput &call = inputs_.front().input;
        if (call.pad)
            pads_[call.padIndex & 1] = call.value;
        else
            keys_ = static_cast<std::uint8_t>(call.value);
        calls.push_back(call);
        inputs_.pop_front();
    }
    const std::uint64_t left = target_ - steps_;
    std::uint64_t cut = left;
    if (!inputs_.empty())
        cut = std::min(cut, inputs_.front().step - steps_);
    constexpr std::uint64_t kFar = std::numeric_limits<std::int32_t>::max();
    cut = std::min(cut, kFar);
    SimStretchLimits limits;
    limits.maxTicks = kMaxTicksPerStretch;
    limits.cutAt = std::uint32_t(cut);
    limits.startBefore = std::uint32_t(std::clamp<std::uint64_t>(left, 1, cut));
    const std::uint32_t handle = handle_;
    SimLibrary &library = *library_;
    lock.unlock();
    for (const PlaybackInput &call : calls) {
        if (call.pad)
            library.setSnesKeyState(handle, call.padIndex, call.value);
        else
            library.setKeyState(handle, static_cast<std::uint8_t>(call.value));
    }
    SimStretchResult stretch;
    library.stretch(handle, limits, stretch);
    std::uint64_t ran = 0;
    for (int t = 0; t < stretch.ticks; ++t)
        ran += std::uint64_t(stretch.tick[std::size_t(t)].steps);
    const bool failed = library.fault() != nullptr || ran == 0;
    lock.lock();
    // A load or a hand-over meanwhile made this turn's game the one before.
    if (generation != generation_)
        return Worker::Next::again();
    steps_ += ran;
    if (stretch.ticks > 0)
        interval_ = stretch.tick[std::size_t(stretch.ticks - 1)].interval;
    if (failed)
        lost_ = true;
    if (steps_ == target_)
        caughtUp_ = true;
    return Worker::Next::again();
}
