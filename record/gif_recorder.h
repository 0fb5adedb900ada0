// SPDX-License-Identifier: MIT
// Records the panel to an animated GIF at the game's own timing: each picture stays for as long
// as the game showed it, counted on the run's game clock and rounded to the GIF's 10 ms steps.
#pragma once

#include "loop/picture_output.h"
#include "record/gif_stream.h"

#include <QString>

#include <chrono>
#include <functional>

class GifRecorder : public PictureOutput {
  public:
    // Twice the window's size: large enough to show well on a page or in a chat, while a
    // recording of a game that redraws the whole panel on every tick stays cheap to encode and
    // its file stays a quarter of the size at three times.
    static constexpr int kDefaultScale = 2;

    explicit GifRecorder(int scale = kDefaultScale);
    ~GifRecorder() override;

    // Starts a recording into path (created, or emptied). Its first picture is the one on screen
    // now: the last picture this output was shown, or an all-dark panel before any. Stops a
    // recording that is running first. Returns false, with errorText(), when the file cannot be
    // written.
    bool start(const QString &path, std::chrono::milliseconds gameTime);
    // Ends the recording: the last picture stays until gameTime (at least one step of 10 ms)
    // and the file is finished. Returns false, with errorText(), when it could not be written
    // or no recording was running.
    bool stop(std::chrono::milliseconds gameTime);

    bool recording() const { return stream_.isOpen(); }
    QString path() const { return stream_.path(); }
    const QString &errorText() const { return error_; }
    // Called when a recording ends by itself because the file could not be written (a full
    // disk). It runs inside showPicture, that is inside a tick.
    void setFailureHandler(std::function<void(const QString &)> handler);

    void showPicture(const Picture &picture, std::chrono::milliseconds gameTime) override;
    // Ends a running recording as stop() would at the last picture's time.
    void close() override;

  private:
    std::chrono::milliseconds ownTime(std::chrono::milliseconds gameTime);
    void settle(const LedColours &colours, std::chrono::milliseconds since);
    bool putPending(std::chrono::milliseconds until, bool last);
    void failed();

    GifStream stream_;
    std::function<void(const QString &)> onFailure_;
    QString error_;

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
};
