// SPDX-License-Identifier: MIT
// The size and magic check of a game file's header.
#include "frontend/reload/game_file_check.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {'G', 'T', 'B', 'N'};
constexpr std::uint64_t kInstructionSize = 8;
// Beyond these the header is not one the library would take, so its sizes say nothing about
// how far the file has been written; such a file is judged by its settling alone.
constexpr std::uint32_t kMaxInstructions = 16384;
constexpr std::uint32_t kMaxData = 65536;

std::uint32_t readU32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
           std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

} // namespace

bool looksComplete(std::span<const std::uint8_t> head, std::uint64_t size) {
    if (size == 0)
        return false;
    const std::size_t known = std::min(head.size(), kMagic.size());
    if (!std::equal(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(known),
                    kMagic.begin()))
        return true; // not a game header, nor the start of one
    if (size < kGameFileHeadSize || head.size() < kGameFileHeadSize)
        return false;
    const std::uint32_t instructions = readU32(head, 8);
    const std::uint32_t data = readU32(head, 12);
    if (instructions == 0 || instructions > kMaxInstructions || data > kMaxData)
        return true;
    return size >= kGameFileHeadSize + kInstructionSize * instructions + data;
}
