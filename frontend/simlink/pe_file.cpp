// SPDX-License-Identifier: MIT
// Reading the few header fields of a PE file.
#include "frontend/simlink/pe_file.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

#if defined(_WIN32)
#include "frontend/simlink/windows_paths.h"

#include <filesystem>
#endif

namespace {

constexpr std::uint16_t kMachineI386 = 0x014c;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kCharacteristicDll = 0x2000;

// Seeks from the start of the file and succeeds only when all size bytes arrive, so a short file
// fails here and the caller can index its buffer without more checks. A failed read leaves the
// stream in a failed state; peKindOf returns at once on the first one.
bool readAt(std::ifstream &in, std::streamoff offset, unsigned char *out, std::streamsize size) {
    in.seekg(offset);
    return static_cast<bool>(in.read(reinterpret_cast<char *>(out), size));
}

} // namespace

// Decides from two small reads, 64 bytes at the start and 24 at the offset they give. The DLL flag
// is tested before the machine, so a program gives OtherPe whatever its processor, as does a DLL
// for any machine but the two named above.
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
    // The offset is stored lowest byte first: 80 00 00 00 in hex gives 128. The casts come before
    // the shifts because a byte above 0x7f shifted by 24 would not fit a signed int.
    const std::uint32_t peOffset = std::uint32_t(dos[60]) | std::uint32_t(dos[61]) << 8 |
                                   std::uint32_t(dos[62]) << 16 | std::uint32_t(dos[63]) << 24;
    // Signature, then the file header: machine (2 bytes) ... characteristics at 22.
    unsigned char pe[24];
    if (peOffset > (1u << 20) || !readAt(in, peOffset, pe, sizeof pe) || pe[0] != 'P' ||
        pe[1] != 'E' || pe[2] != 0 || pe[3] != 0)
        return PeKind::NotPe;
    // Also lowest byte first: 4c 01 becomes 0x4c | 0x01 << 8 = 0x014c, which is kMachineI386.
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

namespace {

// Past the end of the bytes this gives 0 instead of failing, so peExportNames can follow offsets
// from a damaged file; a 0 then fails its signature test or counts as no table.
std::uint32_t u32At(const std::vector<unsigned char> &bytes, std::size_t at) {
    if (at + 4 > bytes.size())
        return 0;
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
           std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

std::uint16_t u16At(const std::vector<unsigned char> &bytes, std::size_t at) {
    if (at + 2 > bytes.size())
        return 0;
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

} // namespace

std::vector<std::string> peExportNames(const std::string &path, std::size_t limit) {
    // A simulation library is small: a file past this is read no further than its headers
    // allow, and a name table outside it counts as none.
    constexpr std::size_t kMostRead = 64u << 20;
#if defined(_WIN32)
    std::ifstream in(std::filesystem::path(wideFromUtf8(path)), std::ios::binary);
#else
    std::ifstream in(path, std::ios::binary);
#endif
    std::vector<unsigned char> file;
    char chunk[64 * 1024];
    // The last chunk is usually short and ends the stream, but its gcount() bytes are still
    // appended before the loop tests the stream again.
    while (in && file.size() < kMostRead) {
        in.read(chunk, sizeof chunk);
        file.insert(file.end(), chunk, chunk + in.gcount());
    }
    std::vector<std::string> names;
    if (file.size() < 64 || file[0] != 'M' || file[1] != 'Z')
        return names;
    const std::size_t pe = u32At(file, 60);
    if (u32At(file, pe) != 0x00004550)
        return names;
    const std::size_t optional = pe + 24;
    const std::uint16_t optionalSize = u16At(file, pe + 20);
    const std::uint16_t sectionCount = u16At(file, pe + 6);
    // The export table is the first data directory, where PE32 and PE32+ put them.
    const std::uint16_t magic = u16At(file, optional);
    // With pe at 128 the optional header starts at 152 and its directories at 248 for PE32 or 264
    // for PE32+. The entry's 8 bytes must lie inside the stated header size.
    const std::size_t directories = optional + (magic == 0x20b ? 112 : 96);
    if ((magic != 0x10b && magic != 0x20b) || directories + 8 > optional + optionalSize)
        return names;
    const std::uint32_t exportRva = u32At(file, directories);
    // An address in the loaded image, as the file holds it.
    const std::size_t sections = optional + optionalSize;
    // Returns 0 when no section holds the address; offset 0 is the DOS header, so it can stand for
    // "not found". A section at 0x2000 stored at 0x1200 puts address 0x2010 at 0x1210.
    auto offsetOf = [&](std::uint32_t rva) -> std::size_t {
        for (std::size_t i = 0; i < sectionCount; ++i) {
            const std::size_t header = sections + 40 * i;
            const std::uint32_t start = u32At(file, header + 12);
            const std::uint32_t size = std::max(u32At(file, header + 8), u32At(file, header + 16));
            if (rva >= start && rva - start < size)
                return u32At(file, header + 20) + (rva - start);
        }
        return 0;
    };
    const std::size_t table = exportRva ? offsetOf(exportRva) : 0;
    if (table == 0 || table + 40 > file.size())
        return names;
    const std::uint32_t count = u32At(file, table + 24);
    const std::size_t nameRvas = offsetOf(u32At(file, table + 32));
    // Each pass adds a name or leaves the loop, so limit bounds the work even when count is a wild
    // number from a damaged file.
    for (std::uint32_t i = 0; i < count && names.size() < limit && nameRvas; ++i) {
        const std::size_t at = offsetOf(u32At(file, nameRvas + 4 * std::size_t(i)));
        if (at == 0 || at >= file.size())
            break;
        std::string name;
        // A name ends at its zero byte, at the end of the file or after 256 characters, whichever
        // comes first.
        for (std::size_t k = at; k < file.size() && file[k] != 0 && name.size() < 256; ++k)
            name += static_cast<char>(file[k]);
        names.push_back(name);
    }
    return names;
}
