// SPDX-License-Identifier: MIT
// The replay file: what a recording holds, the text of its lines, and a reader that takes any
// bytes and either gives the whole recording back or names the first line it cannot take.
#pragma once

#include "base/expected.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kReplayVersion = 1;
inline constexpr std::string_view kReplayMagic = "glowtile-replay";
// Far more than an afternoon of play; anything larger is not a recording of ours.
inline constexpr std::size_t kMaxReplayBytes = 256u * 1024 * 1024;
inline constexpr std::size_t kMaxReplayLine = 1024;
inline constexpr std::size_t kMaxGameNameBytes = 255;
// Steps are counted in 64 bits but kept below 2^32: a game runs 3000 steps a second at most, so
// that is over 16 days of play without a pause. A larger claim is no recording of ours, and
// playing it would not end.
inline constexpr std::uint64_t kMaxReplayStep = (std::uint64_t{1} << 32) - 1;

// Who pressed: kept for people reading the file; playback sends the value whoever it was.
enum class ReplaySource : std::uint8_t { Keyboard, FirstPad, SecondPad, Replay };

enum class ReplayEventKind : std::uint8_t {
    Keys,    // GlowTileSimSetKeyState with the button byte
    Pad,     // GlowTileSimSetSnesKeyState with a pad and its word
    Picture, // a new picture came from the GetPicture after that step
};

// Small, since a long recording holds millions: the fields stand in the order that packs them.
struct ReplayEvent {
    ReplayEventKind kind = ReplayEventKind::Keys;
    std::uint8_t pad = 0;
    ReplaySource source = ReplaySource::Keyboard;
    std::uint16_t value = 0; // the button byte or the pad word
    // Step calls completed since Init when the call reached the library; for a picture, the
    // step it came after (1 for the first step).
    std::uint64_t step = 0;
    std::uint64_t checksum = 0;

    bool operator==(const ReplayEvent &) const = default;
};
static_assert(sizeof(ReplayEvent) <= 24);

struct Replay {
    std::string gameName;   // the file name only, no folder
    std::string gameSha256; // 64 lower-case hex digits
    // Where the game was when it was recorded, from the "# game at PATH" comments right after
    // the header: absolute, then relative to the recording's folder. Comments, so that a
    // program that does not know them still reads the file.
    std::vector<std::string> gamePaths;
    std::vector<ReplayEvent> events; // in the order the calls were made
    std::uint64_t endStep = 0;       // steps completed when the recording ended
    // It has no end line: the recording was cut short, and endStep is the last step it names.
    bool cut = false;

    bool operator==(const Replay &) const = default;
};

struct ReplayError {
    std::size_t line = 0; // counted from 1
    std::string message;
    // "line 3: ..." for messages.
    std::string text() const;
};

// Reads a whole file's bytes. Nothing in them is trusted: every line is checked, and the first
// one that is not exactly as a recording writes it gives the error. A recording without its
// end line is taken as far as its last whole line, and marked cut.
Expected<Replay, ReplayError> parseReplay(std::string_view bytes);
// The same from a file read piece by piece, so that only the recording's events are held, not
// its text: read fills up to most bytes and returns how many, 0 at the end.
using ReplayByteSource = std::function<std::size_t(char *into, std::size_t most)>;
Expected<Replay, ReplayError> parseReplay(const ReplayByteSource &read);

// The lines as the writer makes them, each ending in "\n".
inline constexpr std::string_view kReplayGameAtComment = "# game at ";
inline constexpr std::size_t kMaxReplayGamePaths = 4;
// The header, and a "# game at PATH" line for each path (those that cannot stand in a line are
// left out).
std::string replayHeaderText(const std::string &gameName, const std::string &gameSha256,
                             const std::vector<std::string> &gamePaths = {});
std::string replayEventLine(const ReplayEvent &event);
std::string replayEndLine(std::uint64_t endStep);
// The comment where the play went on from an earlier step (a rewind).
std::string replayRewindLine(std::uint64_t step);

// Whether a name may stand in the header: one file name, as found beside the recording.
bool isReplayGameName(std::string_view name);

const char *replaySourceName(ReplaySource source);
