// SPDX-License-Identifier: MIT
// Reads a whole input file into memory without ever waiting on a pipe that nobody writes to,
// and checks what the name stands for on the opened file itself, not on the name beforehand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gtbin {

// What a name may stand for besides a regular file.
enum class Streams {
    Refuse, // only regular files are read
    Read,   // pipes and character devices are read to their end as well
};

struct FileBytes {
    std::vector<std::uint8_t> bytes;
    std::string error; // set when the file was not read: why
};

// Reads at most maxSize bytes: a larger file or stream is refused.
FileBytes readFileBytes(const char *path, std::uintmax_t maxSize, Streams streams);

} // namespace gtbin
