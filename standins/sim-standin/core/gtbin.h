// SPDX-License-Identifier: MIT
// The gtbin game file: its header layout, its limits and the decoded program the machine runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gtbin {

inline constexpr std::array<std::uint8_t, 4> magic = {'G', 'T', 'B', 'N'};
inline constexpr std::uint16_t formatVersion = 1;

inline constexpr std::size_t headerSize = 32;
inline constexpr std::size_t instructionSize = 8;
inline constexpr std::uint32_t maxInstructions = 16384;
inline constexpr std::uint32_t maxMemory = 65536;
inline constexpr std::size_t maxFileSize =
    headerSize + maxInstructions * instructionSize + maxMemory;

// Byte offsets of the header fields, all little-endian.
inline constexpr std::size_t offMagic = 0;
inline constexpr std::size_t offVersion = 4;
inline constexpr std::size_t offFlags = 6;
inline constexpr std::size_t offCodeCount = 8;
inline constexpr std::size_t offDataSize = 12;
inline constexpr std::size_t offMemorySize = 16;
inline constexpr std::size_t offEntry = 20;
inline constexpr std::size_t offSeed = 24;
inline constexpr std::size_t offReserved = 28;

inline constexpr int width = 26;
inline constexpr int height = 20;
inline constexpr int pictureSize = width * height;
inline constexpr std::uint8_t maxLevel = 15;

inline constexpr int registerCount = 16;
// Register field value that reads as 0: an operand without a register.
inline constexpr std::uint8_t noRegister = 16;
inline constexpr std::size_t callDepth = 64;
inline constexpr std::size_t stackDepth = 256;
inline constexpr std::uint32_t stepBudget = 100000;

using Picture = std::array<std::uint8_t, pictureSize>;

struct Instruction {
    std::uint8_t op = 0;
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    std::uint8_t c = 0;
    std::int32_t imm = 0;
};

struct Program {
    std::vector<Instruction> code;
    std::vector<std::uint8_t> data;
    std::uint32_t memorySize = 0;
    std::uint32_t entry = 0;
    std::uint32_t seed = 0;
};

} // namespace gtbin
