// SPDX-License-Identifier: MIT
// The timing of a GIF recording: which pictures become frames, and for how long.
#include "frontend/record/gif_recorder.h"

#include <algorithm>
#include <utility>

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

GifRecorder::GifRecorder(int scale)
    : stream_(scale), encoder_([this] { return !frames_.empty() && !encoderFailure_; },
                               [this](Worker::Lock &lock) { return encodeOne(lock); }) {}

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

GifRecorder::Result GifRecorder::start(NewFile file, milliseconds gameTime) {
    if (recording())
        static_cast<void>(stop(gameTime)); // the new recording is what the caller asks about
    lastFailure_.reset();
    if (Result opened = stream_.open(std::move(file)); !opened) {
        lastFailure_ = opened.error();
        return opened;
    }
    path_ = stream_.path();
    recording_ = true;
    {
        Worker::Lock lock = encoder_.lock();
        frames_.clear();
        lastFrameQueued_ = false;
        encoderFailure_.reset();
        encoder_.start(lock);
    }
    const milliseconds now = ownTime(gameTime);
    origin_ = now;
    delaysWritten_ = 0;
    pending_ = ledColours(latest_);
    pendingStart_ = now;
    latestTime_ = now;
    return {};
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
        Worker::Lock lock = encoder_.lock();
        encoder_.waitFor(lock,
                         [&] { return encoderFailure_ || frames_.size() < kMaxQueuedFrames; });
        encoderFailed = encoderFailure_.has_value();
        if (!encoderFailed) {
            frames_.push_back({pending_, delay});
            lastFrameQueued_ = last;
        }
    }
    encoder_.wake();
    if (encoderFailed) {
        static_cast<void>(finish()); // it keeps the failure for failed() to tell
        failed();
        return false;
    }
    delaysWritten_ += delay;
    return true;
}

Worker::Next GifRecorder::encodeOne(Worker::Lock &lock) {
    if (frames_.empty() || encoderFailure_)
        return Worker::Next::sleep();
    const GifFrame frame = frames_.front();
    const bool last = lastFrameQueued_ && frames_.size() == 1;
    lock.unlock();
    GifStream::Result written = stream_.addFrame(frame.colours, frame.delay);
    if (written && last)
        written = stream_.close();
    lock.lock();
    frames_.pop_front();
    if (!written)
        encoderFailure_ = written.error();
    return Worker::Next::again();
}

// Waits until the encoder has written everything handed to it; fails when the file is not whole.
GifRecorder::Result GifRecorder::finish() {
    encoder_.stop();
    recording_ = false;
    std::optional<QString> why;
    {
        const Worker::Lock lock = encoder_.lock();
        frames_.clear();
        why = std::exchange(encoderFailure_, std::nullopt);
    }
    if (!why)
        return {};
    lastFailure_ = why;
    return failure(*why);
}

GifRecorder::Result GifRecorder::stop(milliseconds gameTime) {
    if (!recording())
        return failure(lastFailure_.value_or(QStringLiteral("No recording is running")));
    const milliseconds now = ownTime(gameTime);
    // A failure found here is this call's result; the handler is for a recording that ends by
    // itself, and would report it a second time.
    stopping_ = true;
    settle(ledColours(latest_), latestTime_);
    // A frame that could not be handed over has ended the recording already, with its failure.
    const Result whole =
        recording() && putPending(now, true) ? finish() : Result(failure(*lastFailure_));
    stopping_ = false;
    return whole;
}

void GifRecorder::close() {
    if (recording())
        static_cast<void>(stop(latestTime_ - clockShift_)); // lastFailure() keeps how it ended
}

void GifRecorder::failed() {
    if (onFailure_ && !stopping_)
        onFailure_(*lastFailure_);
}
