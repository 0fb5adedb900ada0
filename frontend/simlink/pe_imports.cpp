// SPDX-License-Identifier: MIT
// Reading a PE file's import table.
#include "frontend/simlink/pe_imports.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#if defined(_WIN32)
#include "frontend/simlink/windows_paths.h"

#include <windows.h>
#endif

namespace {

constexpr std::uint16_t kOptionalPe32 = 0x10b;
constexpr std::uint16_t kOptionalPe32Plus = 0x20b;
// More than any library imports: a table that runs on is no table of a real library.
constexpr std::size_t kMostImports = 512;
constexpr std::size_t kMostNameBytes = 255;

// Builds the number from the last byte down, since the first is the lowest: 50 45 00 00 in hex
// gives 0x4550. The caller must have that many bytes at p, and more than 4 would push the high
// ones out.
std::uint32_t le(const unsigned char *p, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

// Reads small pieces by seeking instead of loading the whole file. imports() fills sections_ from
// the headers first, because fileOffsetOf() and nameAt() depend on it. Meant for one imports()
// call per object: a second would append the sections again.
class PeReader {
  public:
    explicit PeReader(const std::string &path)
#if defined(_WIN32)
        : in_(std::filesystem::path(wideFromUtf8(path)), std::ios::binary)
#else
        : in_(path, std::ios::binary)
#endif
    {
    }

    // The state is cleared first because an earlier read past the end leaves the stream failed,
    // and every later seek would then fail too. A file that could not be opened still fails here,
    // so imports() gives an empty list for it.
    bool read(std::uint64_t offset, unsigned char *out, std::size_t size) {
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        return static_cast<bool>(
            in_.read(reinterpret_cast<char *>(out), static_cast<std::streamsize>(size)));
    }

    // Where a part of the loaded image begins, how long it is, and where its bytes start in the
    // file.
    struct Section {
        std::uint32_t address = 0;
        std::uint32_t size = 0;
        std::uint32_t fileOffset = 0;
    };

    // The import table's names, or nothing.
    std::vector<std::string> imports() {
        unsigned char dos[64];
        if (!read(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
            return {};
        const std::uint32_t pe = le(dos + 60, 4);
        unsigned char header[24];
        if (pe > (1u << 20) || !read(pe, header, sizeof header) || le(header, 4) != 0x4550)
            return {};
        const std::uint32_t sectionCount = le(header + 6, 2);
        const std::uint32_t optionalSize = le(header + 20, 2);
        const std::uint64_t optional = pe + 24;
        std::array<unsigned char, 240> opt{};
        // The size comes from the file, so it is checked against the array before that many bytes
        // are read into it. The 240 bytes hold the PE32+ fields and 16 directory entries: 112 + 16
        // * 8.
        if (optionalSize < 2 || optionalSize > opt.size() ||
            !read(optional, opt.data(), optionalSize))
            return {};
        const std::uint32_t magic = le(opt.data(), 2);
        // The data directories follow the fields of PE32 (96 bytes) or PE32+ (112 bytes); the
        // import table is the second entry.
        const std::size_t directories = magic == kOptionalPe32       ? 96
                                        : magic == kOptionalPe32Plus ? 112
                                                                     : 0;
        // Two entries of 8 bytes must be there, so a PE32 header needs at least 112 bytes and a
        // PE32+ header at least 128.
        if (directories == 0 || directories + 16 > optionalSize)
            return {};
        const std::uint32_t importTable = le(opt.data() + directories + 8, 4);
        if (importTable == 0 || sectionCount > 96)
            return {};
        for (std::uint32_t i = 0; i < sectionCount; ++i) {
            unsigned char s[40];
            if (!read(optional + optionalSize + 40u * i, s, sizeof s))
                return {};
            // The larger of the size in memory and the size in the file is taken, so an address
            // within either one is found.
            sections_.push_back(
                {le(s + 12, 4), std::max(le(s + 8, 4), le(s + 16, 4)), le(s + 20, 4)});
        }
        std::vector<std::string> names;
        // The table states no count that is used here: the walk ends at a descriptor with no name
        // address, at one that cannot be located or read, or after kMostImports.
        for (std::size_t i = 0; i < kMostImports; ++i) {
            unsigned char descriptor[20];
            // Descriptors are 20 bytes apart, so with the table at 0x3000 the third is at 0x3028.
            // Each address is looked up afresh in the sections.
            const auto at = fileOffsetOf(importTable + 20u * static_cast<std::uint32_t>(i));
            if (!at || !read(*at, descriptor, sizeof descriptor))
                break;
            const std::uint32_t nameAddress = le(descriptor + 12, 4);
            if (nameAddress == 0)
                break;
            // A name that nameAt() refuses is left out, and the walk goes on to the next
            // descriptor.
            std::string name = nameAt(nameAddress);
            if (!name.empty())
                names.push_back(std::move(name));
        }
        return names;
    }

  private:
    // The first comparison keeps the unsigned subtraction from wrapping for an address below the
    // section. The sum is made in 64 bits, so a large file offset from a damaged header cannot
    // wrap either.
    std::optional<std::uint64_t> fileOffsetOf(std::uint32_t address) const {
        for (const Section &s : sections_)
            if (address >= s.address && address - s.address < s.size)
                return std::uint64_t{s.fileOffset} + (address - s.address);
        return std::nullopt;
    }

    std::string nameAt(std::uint32_t address) {
        const auto at = fileOffsetOf(address);
        unsigned char bytes[kMostNameBytes + 1] = {};
        if (!at)
            return {};
        std::size_t got = 0;
        // Reads one byte at a time because the length is unknown, and a block read near the end of
        // the file would fail as a whole. A longer name is cut at kMostNameBytes.
        while (got < kMostNameBytes && read(*at + got, bytes + got, 1) && bytes[got] != 0)
            ++got;
        std::string name(reinterpret_cast<const char *>(bytes), got);
        // A file name of printable characters, or nothing.
        const bool printable = std::all_of(name.begin(), name.end(), [](char c) {
            return c > ' ' && c < 0x7f && c != '/' && c != '\\' && c != ':';
        });
        return printable ? name : std::string();
    }

    std::ifstream in_;
    std::vector<Section> sections_;
};

std::string lower(std::string text) {
    // The cast matters: std::tolower is undefined for a negative char other than EOF.
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string fileNameOf(const std::string &path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file of that name in the folder, in any case: Windows' names are not case-sensitive, and
// a folder under Wine may be on a file system that is.
std::optional<std::filesystem::path> findIn(const std::string &folder, const std::string &name) {
    // With an error code, a folder that is absent or cannot be listed counts as not holding the
    // file instead of throwing.
    std::error_code error;
#if defined(_WIN32)
    const std::filesystem::path dir(wideFromUtf8(folder));
#else
    const std::filesystem::path dir(folder);
#endif
    const std::filesystem::path exact = dir / std::filesystem::path(name);
    // The exact spelling is tried first, which spares listing the folder when it matches.
    if (std::filesystem::exists(exact, error))
        return exact;
    const std::string wanted = lower(name);
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
         it.increment(error))
        if (lower(it->path().filename().string()) == wanted)
            return it->path();
    return std::nullopt;
}

} // namespace

std::vector<std::string> peImportedDlls(const std::string &path) {
    return PeReader(path).imports();
}

// Keeps the order and spelling of names; a name given twice and found nowhere is returned twice.
std::vector<std::string> dllsMissingFrom(const std::vector<std::string> &names,
                                         const std::vector<std::string> &folders) {
    std::vector<std::string> missing;
    for (const std::string &name : names) {
        const std::string low = lower(name);
        if (low.starts_with("api-ms-") || low.starts_with("ext-ms-"))
            continue;
        const bool found = std::any_of(folders.begin(), folders.end(), [&](const std::string &f) {
            return findIn(f, name).has_value();
        });
        if (!found)
            missing.push_back(name);
    }
    return missing;
}

// Works through a list of files still to be read, starting with the library. Each one's imports
// are checked against all folders, and those found in the first folder are added to the list.
std::vector<MissingDll> missingDllsOf(const std::string &libraryPath,
                                      const std::vector<std::string> &folders) {
    std::vector<MissingDll> missing;
    // Holds lower-case names of files already queued, the library included, so DLLs that import
    // each other do not keep the loop going.
    std::vector<std::string> seen{lower(fileNameOf(libraryPath))};
    struct Pending {
        std::string path;
        int depth = 0;
    };
    std::vector<Pending> pending{{libraryPath, 0}};
    // The library has depth 0. A helper at depth 4 still has its imports checked, but its own
    // helpers are not followed.
    constexpr int kDeepest = 4;
    while (!pending.empty()) {
        const Pending file = pending.back();
        pending.pop_back();
        const std::string by = fileNameOf(file.path);
        const std::vector<std::string> imports = peImportedDlls(file.path);
        // Done before the depth test, so the deepest files are reported on too. A DLL that two
        // files lack appears twice, once with each neededBy.
        for (const std::string &name : dllsMissingFrom(imports, folders))
            missing.push_back({name, by});
        // The test for no folders must come before folders.front() below, which needs at least
        // one.
        if (folders.empty() || file.depth >= kDeepest)
            continue;
        // A helper of the library's own may lack one of its own helpers.
        for (const std::string &name : imports) {
            const std::string low = lower(name);
            if (std::find(seen.begin(), seen.end(), low) != seen.end())
                continue;
            // Only the first folder is followed: a DLL found in a later one counts as present, but
            // its imports are not read.
            const std::optional<std::filesystem::path> helper = findIn(folders.front(), name);
            if (!helper)
                continue;
            seen.push_back(low);
#if defined(_WIN32)
            pending.push_back({utf8FromWide(helper->wstring()), file.depth + 1});
#else
            pending.push_back({helper->string(), file.depth + 1});
#endif
        }
    }
    return missing;
}

std::string describeMissingDlls(const std::vector<MissingDll> &missing,
                                const std::string &libraryFolder) {
    if (missing.empty())
        return {};
    std::string names;
    for (std::size_t i = 0; i < missing.size(); ++i) {
        // Three entries read "A, B and C" and two read "A and B": the last one gets " and ", those
        // between get a comma.
        if (i > 0)
            names += i + 1 == missing.size() ? " and " : ", ";
        names += missing[i].name + " (which " + missing[i].neededBy + " needs)";
    }
    const bool one = missing.size() == 1;
    return "a DLL it needs is missing: " + names + (one ? " is" : " are") + " neither beside it (" +
           libraryFolder + ") nor beside the program or in the system's folders; put " +
           (one ? missing.front().name : std::string("them")) +
           " beside the library (the makers ship " + (one ? "it" : "them") + " with their library)";
}

#if defined(_WIN32)
std::string missingDllsText(const std::string &libraryPath) {
    const std::wstring full = fullWindowsPath(wideFromUtf8(libraryPath));
    const std::string libraryFolder =
        utf8FromWide(std::filesystem::path(full).parent_path().wstring());
    // The library's folder must stay first, since missingDllsOf() follows helpers only there.
    std::vector<std::string> folders{libraryFolder};
    wchar_t buffer[MAX_PATH];
    // A result of 0 is a failure and MAX_PATH means a cut path; in either case the folder is left
    // out of the search and the others still count.
    if (const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH); n > 0 && n < MAX_PATH)
        folders.push_back(
            utf8FromWide(std::filesystem::path(std::wstring(buffer, n)).parent_path().wstring()));
    if (const UINT n = GetSystemDirectoryW(buffer, MAX_PATH); n > 0 && n < MAX_PATH)
        folders.push_back(utf8FromWide(std::wstring(buffer, n)));
    if (const UINT n = GetWindowsDirectoryW(buffer, MAX_PATH); n > 0 && n < MAX_PATH)
        folders.push_back(utf8FromWide(std::wstring(buffer, n)));
    return describeMissingDlls(missingDllsOf(libraryPath, folders), libraryFolder);
}
#endif
