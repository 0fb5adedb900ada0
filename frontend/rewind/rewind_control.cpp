// SPDX-License-Identifier: MIT
// Rewind and step back over an exact replay.
#include "frontend/rewind/rewind_control.h"

#include "frontend/rewind/follower.h"
#include "frontend/session/library_switch.h"
#include "frontend/session/run_session.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

RewindControl::RewindControl(RunSession &session, StepTimer &showTimer)
    : session_(session), showTimer_(showTimer) {
    showTimer_.setTickHandler([this] { showOlder(); });
}

RewindControl::~RewindControl() {
    showTimer_.stop();
    showTimer_.setTickHandler({});
}

bool RewindControl::available() const {
    return offReason_.empty() && !session_.gameStopped() && !session_.ended() &&
           session_.gamePath().has_value();
}

bool RewindControl::goingBack() const {
    return session_.replaying();
}

void RewindControl::stopGoingBack() {
    session_.stopReplay();
}

void RewindControl::startRewind() {
    if (rewinding_ || goingBack() || !available() || pictures_.size() < 2)
        return;
    rewinding_ = true;
    wasPaused_ = session_.paused();
    session_.pause();
    // A tick still under way on the worker ends meanwhile: it counts, but what it shows would
    // be newer than the picture the rewind starts from.
    session_.holdPictures(true);
    cursor_ = pictures_.size() - 1;
    shownTime_ = session_.gameTime();
    restartShowTimer();
}

void RewindControl::restartShowTimer() {
    if (cursor_ == 0) {
        showTimer_.stop();
        return;
    }
    // The pause the game waited before the tick shown now is the time back to the one before.
    const auto pause = pictures_.at(cursor_).gameTime - pictures_.at(cursor_ - 1).gameTime;
    showTimer_.start(std::max(kMinTickIntervalMs, int(pause.count())));
}

void RewindControl::showOlder() {
    if (!rewinding_ || cursor_ == 0)
        return;
    // The outputs' clock runs on while the pictures go back: a GIF shows the rewind as it was
    // seen.
    shownTime_ += pictures_.at(cursor_).gameTime - pictures_.at(cursor_ - 1).gameTime;
    --cursor_;
    session_.showPicture(pictures_.at(cursor_).picture, shownTime_);
    if (onShown_)
        onShown_();
    restartShowTimer();
}

void RewindControl::endRewind() {
    if (!rewinding_)
        return;
    rewinding_ = false;
    showTimer_.stop();
    const std::size_t index = cursor_;
    const bool paused = wasPaused_;
    const auto goOn = [this, index, paused] {
        if (index + 1 < pictures_.size())
            goTo(index);
        endHold();
        if (!paused)
            session_.resume();
    };
    // A tick away on the worker ends first; nothing can reach the library before.
    if (session_.callRunning())
        session_.whenLibraryFree(goOn);
    else
        goOn();
}

void RewindControl::endHold() {
    session_.holdPictures(false);
}

bool RewindControl::stepBack() {
    if (rewinding_ || !available() || pictures_.size() < 2)
        return false;
    if (session_.callRunning()) {
        session_.whenLibraryFree([this] {
            if (pictures_.size() >= 2)
                goTo(pictures_.size() - 2);
        });
        return true;
    }
    return goTo(pictures_.size() - 2);
}

bool RewindControl::goTo(std::size_t index) {
    if (!available())
        return false;
    const ShownPicture target = pictures_.at(index);
    std::size_t next = 0;
    std::optional<std::uint64_t> differs;
    std::optional<Picture> replayed;
    const RunSession::ReplayCheck check = [&](std::uint64_t step, const Picture &picture) {
        replayed = picture;
        if (differs)
            return;
        next = pictures_.findPicture(step, next);
        if (next < pictures_.size() && pictures_.at(next).pictureStep == step &&
            pictures_.at(next).picture != picture)
            differs = step;
    };
    std::optional<Follower::Stand> stand;
    if (follower_ && libraries_)
        stand = follower_->stand(target.step);
    bool ran = false;
    const int handOversBefore = handOvers_;
    if (stand) {
        // From where the follower stands: the live library, at the live step, follows next.
        RunSession::ReplayStart start;
        start.steps = stand->steps;
        start.gameTime = stand->gameTime;
        start.interval = stand->interval;
        start.keys = stand->keys;
        start.pads = stand->pads;
        start.begin = [&] {
            SimLibrary &live = libraries_->current();
            std::vector<Follower::LiveTick> ticks;
            for (std::size_t i = 0; i < pictures_.size(); ++i)
                ticks.push_back({pictures_.at(i).step, pictures_.at(i).gameTime});
            follower_->takeOver(live, session_.simHandle(), inputs_.inputs(), ticks);
            libraries_->use(*stand->library);
            ++handOvers_;
            return stand->handle;
        };
        HistoryPlayback playback(inputs_, target.step, stand->steps);
        ran = session_.replayTo(playback, target.step, target.gameTime, check, onProgress_, &start);
    } else {
        HistoryPlayback playback(inputs_, target.step);
        ran = session_.replayTo(playback, target.step, target.gameTime, check, onProgress_);
    }
    // A follower that stood ready for a replay the run refused would wait for good.
    if (!ran && stand && handOvers_ == handOversBefore)
        follower_->stop();
    if (!ran)
        return false;
    // Quit while going back: the run has ended, and nothing more goes to the outputs.
    if (session_.ended())
        return true;
    // Exact or not, the screen shows where the library stands: a replay stopped short stands
    // where it reached.
    const bool reached = session_.steps() == target.step;
    shown_ = (differs || !reached) ? replayed.value_or(Picture{}) : target.picture;
    tickPictureStep_ = 0;
    session_.showPicture(shown_, session_.gameTime());
    if (onShown_)
        onShown_();
    if (differs) {
        offReason_ = "Rewind and step back are off for this game: played again from its start "
                     "with the same keys, it showed another picture at step " +
                     std::to_string(*differs) +
                     " than it did the first time, so it does not repeat itself exactly (it may "
                     "read the clock, count its starts or seed a random generator). The game "
                     "goes on from where the replay brought it.";
        // Nor does a follower help: it would play another game than the live one.
        if (follower_)
            follower_->stop();
        if (onInexact_)
            onInexact_(offReason_);
    }
    return true;
}

void RewindControl::gameStarted(const std::string &path) {
    (void)path;
    showTimer_.stop();
    endHold();
    // A load while rewinding (a reload, an Open): the new game runs as the old one would have.
    if (std::exchange(rewinding_, false) && !wasPaused_)
        session_.resume();
    pictures_.clear();
    inputs_.clear();
    shown_ = {};
    tickPictureStep_ = 0;
    offReason_.clear();
}

void RewindControl::keyStateSent(std::uint64_t steps, std::uint8_t keys, InputSource source) {
    (void)source;
    inputs_.add(steps, {false, 0, keys});
}

void RewindControl::snesKeyStateSent(std::uint64_t steps, int pad, std::uint16_t word,
                                     InputSource source) {
    (void)source;
    inputs_.add(steps, {true, static_cast<std::uint8_t>(pad), word});
}

void RewindControl::pictureFetched(std::uint64_t step, const Picture &picture) {
    shown_ = picture;
    tickPictureStep_ = step;
}

void RewindControl::tickCounted(std::uint64_t steps) {
    const std::size_t before = pictures_.size();
    pictures_.add({steps, tickPictureStep_, session_.gameTime(), shown_});
    tickPictureStep_ = 0;
    // A tick that ended during a rewind (it was under way when the rewind began) may push the
    // oldest out: the picture on the screen keeps its place.
    const std::size_t dropped = before + 1 - pictures_.size();
    if (rewinding_)
        cursor_ -= std::min(cursor_, dropped);
}

void RewindControl::rewound(std::uint64_t steps) {
    pictures_.cutAfter(steps);
    inputs_.cutFrom(steps);
}

void RewindControl::gameStopped(const std::string &why) {
    (void)why;
    showTimer_.stop();
    endHold();
    rewinding_ = false;
}
