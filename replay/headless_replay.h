// SPDX-License-Identifier: MIT
// Plays a recording back without a window and without the clock: tick after tick as fast as
// the library goes, the game's time advancing by the pauses it asks for. Saves pictures at
// given steps, records a GIF, and checks every picture against the recording.
#pragma once

#include "loop/picture.h"
#include "replay/picture_check.h"
#include "replay/replay_format.h"
#include "replay/replay_options.h"
#include "session/session_events.h"
#include "simapi/sim_library.h"

#include <QString>

#include <cstdio>
#include <optional>

class HeadlessReplay : public SessionEvents {
  public:
    // Exit statuses.
    static constexpr int kAllMatched = 0;
    static constexpr int kDiffered = 1;
    static constexpr int kBadUsage = 2;

    // The library must outlive the playback.
    HeadlessReplay(SimLibrary &library, const ReplayOptions &options);

    // Plays the recording of the options with the game at gamePath (empty: the recording's
    // own, beside it), as the library is handed it. Messages go to err, the result and the
    // summary to out.
    int run(const std::string &gamePath, std::FILE *out, std::FILE *err);

    struct Figures {
        std::uint64_t steps = 0;
        std::uint64_t pictures = 0;
        double seconds = 0;     // wall time of the playback
        double gameSeconds = 0; // the game's own time
    };
    const Figures &figures() const { return figures_; }

    void pictureFetched(std::uint64_t step, const Picture &picture) override;
    void tickCounted(std::uint64_t steps) override;

  private:
    int fail(std::FILE *err, const QString &message);
    void savePicturesUpTo(std::uint64_t step);
    void noteDifference();
    bool savePng(const Picture &picture, const std::string &path);

    SimLibrary &library_;
    ReplayOptions options_;
    std::optional<PictureCheck> check_;
    Picture shown_{};                // the panel as it stands: the last new picture
    std::vector<PictureAt> pending_; // by step
    std::size_t nextPending_ = 0;
    QString writeError_;
    bool differenceNoted_ = false;
    Figures figures_;
};
