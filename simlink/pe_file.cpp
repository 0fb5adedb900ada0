// SPDX-License-Identifier: MIT
// Reading the few header fields of a PE file.
#include "simlink/pe_file.h"

#include <cstdint>
#include <fstream>

#if defined(_WIN32)
#include "simlink/windows_paths.h"

#include <filesystem>
#endif

namespace {

constexpr std::uint16_t kMachineI386 = 0x014c;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kCharacteristicDll = 0x2000;

// False when fewer than size bytes could be read. The stream then stays in its failed state, so
// callers give up at the first failure.
bool readAt(std::ifstream &in, std::streamoff offset, unsigned char *out, std::streamsize size) {
    in.seekg(offset);
    return static_cast<bool>(in.read(reinterpret_cast<char *>(out), size));
}

} // namespace

PeKind peKindOf(const std::string &path) {
#if defined(_WIN32)
    std::ifstream in(std::filesystem::path(wideFromUtf8(path)), std::ios::binary);
#else
    std::ifstream in(path, std::ios::binary);
#endif
    if (!in)
        return PeKind::NotFound;
    unsigned char dos[64];
    if (!readAt(in, 0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
        return PeKind::NotPe;
    const std::uint32_t peOffset = std::uint32_t(dos[60]) | std::uint32_t(dos[61]) << 8 |
                                   std::uint32_t(dos[62]) << 16 | std::uint32_t(dos[63]) << 24;
    // Signature, then the file header: machine (2 bytes) ... characteristics at 22.
    unsigned char pe[24];
    if (peOffset > (1u << 20) || !readAt(in, peOffset, pe, sizeof pe) || pe[0] != 'P' ||
        pe[1] != 'E' || pe[2] != 0 || pe[3] != 0)
        return PeKind::NotPe;
    const std::uint16_t machine = static_cast<std::uint16_t>(pe[4] | pe[5] << 8);
    const std::uint16_t characteristics = static_cast<std::uint16_t>(pe[22] | pe[23] << 8);
    if (!(characteristics & kCharacteristicDll))
        return PeKind::OtherPe;
    if (machine == kMachineI386)
        return PeKind::Dll32;
    if (machine == kMachineAmd64)
        return PeKind::Dll64;
    return PeKind::OtherPe;
}
