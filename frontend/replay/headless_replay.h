// SPDX-License-Identifier: MIT
// Plays a recording back (or a game alone, up to a step) without a window and without the
// clock: tick after tick as fast as the library goes, the game's time advancing by the pauses
// it asks for. Saves pictures at given steps, records a GIF, checks every picture against the
// recording, and renews a recording for a changed game.
#pragma once

#include "frontend/picture/picture.h"
#include "frontend/record/new_file.h"
#include "frontend/replay/picture_check.h"
#include "frontend/replay/replay_format.h"
#include "frontend/replay/replay_options.h"
#include "frontend/session/session_events.h"
#include "simapi/sim_library.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>

class HeadlessReplay : public SessionEvents {
  public:
    // Exit statuses, so that a CI tells a broken game from a broken runner: a check that
    // failed or a game that faulted; bad usage or a file that cannot be read or written; the
    // library that cannot be loaded or hosted; and a stop signal N as 128 + N, as a shell
    // tells a program it ended.
    static constexpr int kAllMatched = 0;
    static constexpr int kDiffered = 1;
    static constexpr int kBadUsage = 2;
    static constexpr int kLibraryUnusable = 3;
    static constexpr int kSignalled = 128;

    // The library must outlive the playback.
    HeadlessReplay(SimLibrary &library, const ReplayOptions &options);

    // Plays the recording of the options with the game at gamePath (empty: the recording's
    // own, beside it), as the library is handed it; without a recording, the game alone.
    // Messages go to err, the result and the summary to out. A run that takes more than a few
    // seconds tells err how far it is, about once a second.
    int run(const std::string &gamePath, std::FILE *out, std::FILE *err);

    struct Figures {
        std::uint64_t steps = 0;
        std::uint64_t pictures = 0;
        double seconds = 0;     // wall time of the playback
        double gameSeconds = 0; // the game's own time
    };
    const Figures &figures() const { return figures_; }

    // Asked between ticks: the number of a stop signal that came ends the run there, as if it
    // had reached its last step, with the status kSignalled + that number; 0 goes on.
    void setStopCheck(std::function<int()> stopRequested) {
        stopRequested_ = std::move(stopRequested);
    }

    // Ticks asked of the library at once (1 to kMaxTicksPerStretch): fewer only to measure.
    void setStretchTicks(int ticks) { stretchTicks_ = std::clamp(ticks, 1, kMaxTicksPerStretch); }

    // The disk the renewed recording is written to; tests put one in its place that fills up.
    void setDisk(Disk &disk) { disk_ = &disk; }

    void pictureFetched(std::uint64_t step, const Picture &picture) override;
    void tickCounted(std::uint64_t steps) override;

  private:
    int fail(std::FILE *err, const QString &message);
    void savePicturesUpTo(std::uint64_t step);
    Expected<Replay, QString> scriptedInputs(std::uint64_t target);
    void keepRecording(const QString &beside, const QString &target, bool interrupted);
    void noteDifference();
    void saveDifference(const Picture &agreed, const Picture &played);
    bool savePng(const Picture &picture, const std::string &path);
    void showProgress(std::uint64_t steps, std::uint64_t target, std::FILE *err);

    SimLibrary &library_;
    ReplayOptions options_;
    std::optional<PictureCheck> check_;
    Picture shown_{};                // the panel as it stands: the last new picture
    std::vector<PictureAt> pending_; // by step
    std::size_t nextPending_ = 0;
    QString writeError_;
    QString lastSaveProblem_;
    QStringList inputs_; // the files the run reads, which no output may replace
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point lastProgress_;
    bool differenceNoted_ = false;
    // Why the pictures of the difference were not saved, or empty when they were.
    QStringList differencePicturesProblem_;
    Figures figures_;
    std::function<int()> stopRequested_;
    int stretchTicks_ = kMaxTicksPerStretch;
    Disk *disk_ = &Disk::real();
};
