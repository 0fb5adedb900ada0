// SPDX-License-Identifier: MIT
// Whether a game file on disk looks completely written, judged from its size and first bytes
// alone. The front end never parses games; this only catches a file caught mid-write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The bytes worth reading from the start of a file for the check.
inline constexpr std::size_t kGameFileHeadSize = 32;

// head is the file's first bytes (up to kGameFileHeadSize, fewer when the file is shorter),
// size its whole length. A file is incomplete when it is empty, when it is the start of a
// game header that has not been written to its end, or when a plausible game header promises
// more bytes than the file has. Anything else counts as complete, including files in formats
// this check does not know: those are left to the library to accept or refuse.
bool looksComplete(std::span<const std::uint8_t> head, std::uint64_t size);
