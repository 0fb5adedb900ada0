// SPDX-License-Identifier: MIT
// Reads and validates a whole gtbin file before anything runs, so the machine can trust every
// register number, jump target and constant address in the program.
#pragma once

#include "standins/sim-standin/core/gtbin.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace gtbin {

struct ReadResult {
    std::optional<Program> program;
    std::string error; // set when program is empty: why the file was refused
};

ReadResult parseGtbin(std::span<const std::uint8_t> bytes);

// Reads at most maxFileSize bytes: a larger file is refused without reading it.
ReadResult readGtbinFile(const char *path);

// Checks one decoded instruction against the table; an empty string when it is valid.
std::string checkInstruction(const Instruction &ins, std::uint32_t codeCount,
                             std::uint32_t memorySize);

} // namespace gtbin
