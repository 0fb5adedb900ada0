// SPDX-License-Identifier: MIT
// The timing of a GIF recording: which pictures become frames, and for how long.
#include "record/gif_recorder.h"

#include <algorithm>

using std::chrono::milliseconds;

namespace {

// The GIF steps from the start of the recording to a moment, rounded to the nearest. Each
// frame's delay is the difference of two such counts, so the rounding errors never add up.
long long stepsTo(milliseconds time) {
    return (time.count() + GifStream::kMsPerDelayUnit / 2) / GifStream::kMsPerDelayUnit;
}

// Browsers and chat apps show a frame of 0 or 10 ms for 100 ms, so a game that redraws every
// tick would play ten times too slowly. Frames therefore last at least 20 ms: a picture that
// would be shown for less is left out, and the next frame takes over its time.
constexpr long long kMinDelay = 2;

// Frames waiting for the encoder: enough to ride out a slow moment of the disk, few enough that
// stopping waits only for a moment.
constexpr std::size_t kMaxQueuedFrames = 16;

} // namespace

GifRecorder::GifRecorder(int scale) : stream_(scale) {}

GifRecorder::~GifRecorder() {
    close();
}

void GifRecorder::setFailureHandler(std::function<void(const QString &)> handler) {
    onFailure_ = std::move(handler);
}

milliseconds GifRecorder::ownTime(milliseconds gameTime) {
    const milliseconds time = gameTime + clockShift_;
    if (time >= latestTime_)
        return time;
    // A new game's clock begins at 0 again: carry on from the last picture's time.
    clockShift_ += latestTime_ - time;
    return latestTime_;
}

bool GifRecorder::start(NewFile file, milliseconds gameTime) {
    if (recording())
        stop(gameTime);
    error_.clear();
    if (!stream_.open(std::move(file))) {
        error_ = stream_.errorText();
        return false;
    }
    path_ = stream_.path();
    recording_ = true;
    frames_.clear();
    lastFrameQueued_ = false;
    encoderFailed_ = false;
    encoder_ = std::thread(&GifRecorder::encode, this);
    const milliseconds now = ownTime(gameTime);
    origin_ = now;
    delaysWritten_ = 0;
    pending_ = ledColours(latest_);
    pendingStart_ = now;
    latestTime_ = now;
    return true;
}

void GifRecorder::showPicture(const Picture &picture, milliseconds gameTime) {
    const milliseconds now = ownTime(gameTime);
    // A later time means the previous tick is over: its last picture is what the screen showed.
    if (now != latestTime_ && recording())
        settle(ledColours(latest_), latestTime_);
    latest_ = picture;
    latestTime_ = now;
}

void GifRecorder::settle(const LedColours &colours, milliseconds since) {
    if (colours == pending_)
        return; // the same picture again: its frame just lasts longer
    if (!putPending(since, false))
        return;
    pending_ = colours;
    pendingStart_ = since;
}

bool GifRecorder::putPending(milliseconds until, bool last) {
    long long delay = stepsTo(until - origin_) - delaysWritten_;
    if (delay < kMinDelay && !last)
        return true;
    // The file must end with the picture on screen, however briefly it was there.
    delay = std::max(delay, kMinDelay);
    bool encoderFailed = false;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return encoderFailed_ || frames_.size() < kMaxQueuedFrames; });
        encoderFailed = encoderFailed_;
        if (!encoderFailed) {
            frames_.push_back({pending_, delay});
            lastFrameQueued_ = last;
        }
    }
    changed_.notify_all();
    if (encoderFailed) {
        finish();
        failed();
        return false;
    }
    delaysWritten_ += delay;
    return true;
}

void GifRecorder::encode() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return !frames_.empty(); });
        const Frame frame = frames_.front();
        const bool last = lastFrameQueued_ && frames_.size() == 1;
        lock.unlock();
        const bool written =
            stream_.addFrame(frame.colours, frame.delay) && (!last || stream_.close());
        lock.lock();
        frames_.pop_front();
        if (!written)
            encoderFailed_ = true;
        changed_.notify_all();
        if (!written || last)
            return;
    }
}

// Waits until the encoder has written everything handed to it; true when the file is whole.
bool GifRecorder::finish() {
    if (encoder_.joinable())
        encoder_.join();
    recording_ = false;
    frames_.clear();
    if (!stream_.errorText().isEmpty()) {
        error_ = stream_.errorText();
        return false;
    }
    return true;
}

bool GifRecorder::stop(milliseconds gameTime) {
    if (!recording()) {
        if (error_.isEmpty())
            error_ = QStringLiteral("No recording is running");
        return false;
    }
    const milliseconds now = ownTime(gameTime);
    // A failure found here is this call's result; the handler is for a recording that ends by
    // itself, and would report it a second time.
    stopping_ = true;
    settle(ledColours(latest_), latestTime_);
    const bool whole = recording() && putPending(now, true) && finish();
    stopping_ = false;
    return whole;
}

void GifRecorder::close() {
    if (recording())
        stop(latestTime_ - clockShift_);
}

void GifRecorder::failed() {
    if (onFailure_ && !stopping_)
        onFailure_(error_);
}
