// SPDX-License-Identifier: MIT
// Writes a file through a temporary file in the same folder and a rename, so that readers
// never see a partial file and a failed write leaves nothing behind.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace gtasm {

// An empty string on success, else why the file could not be written.
std::string writeFileAtomically(const std::string &path, std::span<const std::uint8_t> bytes);

} // namespace gtasm
