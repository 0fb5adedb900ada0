// SPDX-License-Identifier: MIT
// When a rewritten game file is ready to be loaded again: plain logic over what was seen of the
// file and when, so that it is tested with made-up times instead of real waiting.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

// What one look at the file showed. Two looks that show the same snapshot mean the file was not
// touched in between: a rewrite changes the size or the modification time, and a file renamed
// into place or created anew has another inode.
struct FileSnapshot {
    bool exists = false;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0; // the inode's change time, which a rename also moves
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool complete = false; // looksComplete() of its first bytes
    friend bool operator==(const FileSnapshot &, const FileSnapshot &) = default;
};

class SettleRule {
  public:
    using Time = std::chrono::milliseconds; // on any monotonic clock
    enum class Verdict : std::uint8_t {
        Idle,       // the file is as it was last loaded
        Settling,   // it changed and has not yet been still for the settle time
        Missing,    // it has been gone for the settle time; it is waited for
        Incomplete, // it has been still for the settle time, but is not completely written
        Reload,     // it has been still for the settle time and is complete: load it again
    };

    // loaded is the file as the running game was loaded from it.
    SettleRule(const FileSnapshot &loaded, Time settle)
        : loaded_(loaded), seen_(loaded), settle_(settle) {}

    // Takes one look at the file, made at time now (never earlier than the last look).
    Verdict observe(Time now, const FileSnapshot &seen);

    // When the file should be looked at again to finish settling; none while nothing changed
    // or when the last verdict was final for this state of the file.
    std::optional<Time> nextLook() const;

  private:
    FileSnapshot loaded_;
    FileSnapshot seen_;
    Time seenSince_{0};
    Time settle_;
    bool pending_ = false;
    bool judged_ = false; // a verdict other than Settling was given for seen_
};
