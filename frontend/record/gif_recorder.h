// SPDX-License-Identifier: MIT
// Records the panel to an animated GIF at the game's own timing: each picture stays for as long
// as the game showed it, counted on the run's game clock and rounded to the GIF's 10 ms steps,
// with frames of at least 20 ms. The frames are encoded on a thread of their own, so that a
// tick only hands over the LED colours of a finished frame.
#pragma once

#include "base/worker.h"
#include "frontend/picture/picture_output.h"
#include "frontend/record/gif_stream.h"

#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

class GifRecorder : public PictureOutput {
  public:
    // The window's own size. Encoding is what a recording costs, and it grows with the pixels:
    // at twice the size a game that redraws the whole panel on every tick takes a quarter of a
    // core, at this size under a tenth. Larger scales work the same way.
    static constexpr int kDefaultScale = 1;

    using Result = Expected<void, QString>;

    explicit GifRecorder(int scale = kDefaultScale);
    ~GifRecorder() override;

    // Starts a recording into the new file. Its first picture is the one on screen
    // now: the last picture this output was shown, or an all-dark panel before any. Stops a
    // recording that is running first. Fails when the file cannot be written.
    Result start(NewFile file, std::chrono::milliseconds gameTime);
    // Ends the recording: the last picture stays until gameTime (at least 20 ms)
    // and the file is finished. Fails when it could not be written, or with why the last
    // recording ended when none is running.
    Result stop(std::chrono::milliseconds gameTime);

    bool recording() const { return recording_; }
    QString path() const { return path_; }
    // Why the last recording did not end whole: what start or stop returned, or what the
    // failure handler was told when it ended by itself, also for an end through close().
    // Nothing while a recording runs, and after one that ended whole.
    const std::optional<QString> &lastFailure() const { return lastFailure_; }
    // Called when a recording ends by itself because the file could not be written (a full
    // disk) or was deleted. It runs inside showPicture, that is inside a tick, on the caller's
    // thread.
    void setFailureHandler(std::function<void(const QString &)> handler);

    void showPicture(const Picture &picture, std::chrono::milliseconds gameTime) override;
    // Ends a running recording as stop() would at the last picture's time.
    void close() override;

  private:
    std::chrono::milliseconds ownTime(std::chrono::milliseconds gameTime);
    void settle(const LedColours &colours, std::chrono::milliseconds since);
    bool putPending(std::chrono::milliseconds until, bool last);
    Result finish();
    void failed();
    // One turn of the encoder's thread: the oldest waiting frame into the file.
    Worker::Next encodeOne(Worker::Lock &lock);

    struct GifFrame {
        LedColours colours;
        long long delay;
    };

    bool recording_ = false;
    QString path_;
    // Used by the encoder's thread alone while it runs.
    GifStream stream_;
    // Under the encoder's lock.
    std::deque<GifFrame> frames_; // bounded: a tick waits while the encoder is this far behind
    bool lastFrameQueued_ = false;
    std::optional<QString> encoderFailure_;

    std::function<void(const QString &)> onFailure_;
    bool stopping_ = false;
    std::optional<QString> lastFailure_;

    // The last picture shown and its game time. Later pictures of the same time replace it,
    // because the screen shows only the last picture of a tick.
    Picture latest_{};
    std::chrono::milliseconds latestTime_{0};
    // Keeps the recorder's clock going forward when the run's clock starts again at 0.
    std::chrono::milliseconds clockShift_{0};

    // The picture on screen since pendingStart, not yet in the file: its delay is known only
    // once a different picture follows.
    LedColours pending_{};
    std::chrono::milliseconds pendingStart_{0};
    std::chrono::milliseconds origin_{0};
    long long delaysWritten_ = 0; // in the GIF's steps, since origin_

    // Last, so that its thread has ended before the frames and the stream go.
    Worker encoder_;
};
