// SPDX-License-Identifier: MIT
// Writes an output file so that readers never see a partial file and a failed write leaves
// nothing behind, and so that nothing but a regular file is ever replaced.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace gtasm {

// A regular file (new, or existing, also when reached through symbolic links) is written as a
// temporary file beside it and renamed into its place; the links stay as they are. A pipe or a
// character device (a terminal, /dev/null, /dev/stdout) is written into directly. Anything
// else, and what cannot be written, is refused and left untouched. An empty string on
// success, else why nothing was written.
std::string writeFileAtomically(const std::string &path, std::span<const std::uint8_t> bytes);

} // namespace gtasm
