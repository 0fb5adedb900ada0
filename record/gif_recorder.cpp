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

bool GifRecorder::start(const QString &path, milliseconds gameTime) {
    if (recording())
        stop(gameTime);
    error_.clear();
    if (!stream_.open(path)) {
        error_ = stream_.errorText();
        return false;
    }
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
    if (delay <= 0 && !last)
        return true; // shown for less than half a step: the next frame takes its time
    // The file must end with the picture on screen, however briefly it was there.
    delay = std::max(delay, 1LL);
    if (!stream_.addFrame(pending_, delay)) {
        failed();
        return false;
    }
    delaysWritten_ += delay;
    return true;
}

bool GifRecorder::stop(milliseconds gameTime) {
    if (!recording()) {
        if (error_.isEmpty())
            error_ = QStringLiteral("No recording is running");
        return false;
    }
    const milliseconds now = ownTime(gameTime);
    settle(ledColours(latest_), latestTime_);
    if (!recording() || !putPending(now, true))
        return false;
    if (!stream_.close()) {
        error_ = stream_.errorText();
        return false;
    }
    return true;
}

void GifRecorder::close() {
    if (recording())
        stop(latestTime_ - clockShift_);
}

void GifRecorder::failed() {
    error_ = stream_.errorText();
    if (onFailure_)
        onFailure_(error_);
}
