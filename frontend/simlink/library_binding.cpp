// SPDX-License-Identifier: MIT
// Run-time binding of the simulation library (dlopen on POSIX, LoadLibraryEx on Windows).
#include "frontend/simlink/library_binding.h"

#include "frontend/shield/shielded_library.h"
#include "frontend/simlink/hosted_binding.h"
#include "frontend/simlink/pe_file.h"
#include "frontend/simlink/pe_imports.h"
#if defined(_WIN32)
#include "frontend/simlink/windows_paths.h"
#endif

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

#if defined(_WIN32)
using ModuleHandle = HMODULE;

// The loader's errors in words; the two that users meet get our own, plainer ones, and a DLL
// that the library at path (empty for a search by name) needs is named.
std::string describeLoadError(DWORD code, const std::string &path) {
    if (code == ERROR_MOD_NOT_FOUND && !path.empty())
        if (std::string missing = missingDllsText(path); !missing.empty())
            return missing;
    if (code == ERROR_MOD_NOT_FOUND || code == ERROR_FILE_NOT_FOUND)
        return "file not found (or a library it needs is missing)";
    if (code == ERROR_BAD_EXE_FORMAT)
        return std::string("not a library for this ") + (sizeof(void *) == 8 ? "64" : "32") +
               "-bit program (wrong bitness or not a DLL)";
    char *text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char *>(&text), 0, nullptr);
    std::string words = length ? std::string(text, length) : std::string();
    LocalFree(text);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' ||
                              words.back() == '.'))
        words.pop_back();
    return (words.empty() ? std::string("load failed") : words) + " (error " +
           std::to_string(code) + ")";
}

ModuleHandle openModule(const std::string &path, bool systemSearch, std::string &why) {
    // A library's own DLLs come from its folder and the system's: never from the current
    // folder, which Open sets to the game's, nor from PATH. The folder counts only for a full
    // path, so a file's path is made full first; a bare name is searched for in the system's.
    const std::wstring wide = wideFromUtf8(path);
    const DWORD flags = systemSearch
                            ? LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
                            : LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
    HMODULE module =
        LoadLibraryExW(systemSearch ? wide.c_str() : fullWindowsPath(wide).c_str(), nullptr, flags);
    if (!module)
        why = describeLoadError(GetLastError(), systemSearch ? std::string() : path);
    return module;
}
void *findSymbol(ModuleHandle module, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(module, name));
}
void closeModule(ModuleHandle module) {
    FreeLibrary(module);
}
const char *const kSystemSearch =
    "the system's DLL search path (the program's folder and the system's; not the current "
    "directory or PATH)";
const char kSeparator = '\\';
#else
using ModuleHandle = void *;

ModuleHandle openModule(const std::string &path, bool, std::string &why) {
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char *text = dlerror();
        why = text ? text : "unknown error";
    }
    return module;
}
void *findSymbol(ModuleHandle module, const char *name) {
    return dlsym(module, name);
}
void closeModule(ModuleHandle module) {
    dlclose(module);
}
const char *const kSystemSearch =
    "the system loader's search path (LD_LIBRARY_PATH, the loader cache, /lib, /usr/lib)";
const char kSeparator = '/';
#endif

// The bytes of arguments a 32-bit __stdcall function takes off the stack, each argument
// rounded up to four: the N of the names a compiler gives it without a .def file.
template <typename Function> struct ArgumentBytes;
template <typename Result, typename... Arguments>
struct ArgumentBytes<Result(GLOWTILE_CALL *)(Arguments...)> {
    static constexpr std::size_t value = (0 + ... + ((sizeof(Arguments) + 3) / 4 * 4));
};
static_assert(ArgumentBytes<GlowTileSimSetSnesKeyStateFn>::value == 12);

// The spellings a function may be exported under: the plain name a .def file gives, then the
// two a compiler makes of a __stdcall name without one (_Name@N from Microsoft's, Name@N from
// MinGW's).
std::array<std::string, 3> exportSpellings(const char *name, std::size_t argumentBytes) {
    const std::string bytes = "@" + std::to_string(argumentBytes);
    return {name, "_" + std::string(name) + bytes, name + bytes};
}

// Binds the seven functions by any of their spellings; returns the names of those not found.
std::vector<std::string> bindAll(ModuleHandle module, SimFunctions &f) {
    std::vector<std::string> missing;
    auto bind = [&](const char *name, auto &slot) {
        using Slot = std::remove_reference_t<decltype(slot)>;
        for (const std::string &spelling : exportSpellings(name, ArgumentBytes<Slot>::value)) {
            slot = reinterpret_cast<Slot>(findSymbol(module, spelling.c_str()));
            if (slot)
                return;
        }
        missing.push_back(name);
    };
    bind("GlowTileSimInit", f.init);
    bind("GlowTileSimExit", f.exit);
    bind("GlowTileSimStep", f.step);
    bind("GlowTileSimGetPicture", f.getPicture);
    bind("GlowTileSimSetKeyState", f.setKeyState);
    bind("GlowTileSimSetSnesKeyState", f.setSnesKeyState);
    bind("GlowTileSimInfo", f.info);
    return missing;
}

// "A", "A and B", "A, B and C".
std::string listed(const std::vector<std::string> &names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

// What an incomplete library lacks and, for a Windows DLL found at a path of ours (not by the
// system's search), what it exports instead.
std::string lacking(const std::string &path, bool systemSearch,
                    const std::vector<std::string> &missing) {
    std::string text =
        std::string(" lacks the function") + (missing.size() > 1 ? "s " : " ") + listed(missing);
    const PeKind kind = systemSearch ? PeKind::NotFound : peKindOf(path);
    if (kind == PeKind::NotPe || kind == PeKind::NotFound)
        return text;
    text += " (under its plain name, _Name@N or Name@N)";
    constexpr std::size_t kNamesShown = 20;
    std::vector<std::string> exported = peExportNames(path, kNamesShown + 1);
    if (exported.empty())
        return text + "; it exports no functions by name";
    const bool more = exported.size() > kNamesShown;
    exported.resize(std::min(exported.size(), kNamesShown));
    return text + "; it exports " + listed(exported) + (more ? " and more" : "");
}

} // namespace

std::string simLibraryFileName() {
#if defined(_WIN32)
    return "GlowTileSimDll.dll";
#elif defined(__APPLE__)
    return "libGlowTileSimDll.dylib";
#else
    return "libGlowTileSimDll.so";
#endif
}

namespace {

std::string besideExecutable(const std::string &executableDir, const std::string &fileName) {
    std::string path = executableDir;
    if (!path.empty() && path.back() != kSeparator)
        path += kSeparator;
    return path + fileName;
}

[[maybe_unused]] bool fileExists(const std::string &path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Binds one place in-process: nothing, with a line for the report, when it cannot be loaded,
// else the finished result (bound, or incomplete).
std::optional<LibraryBinding> bindInProcess(const std::string &path, bool systemSearch,
                                            const std::string &place, const std::string &report,
                                            std::string &line) {
    std::string why;
    ModuleHandle module = openModule(path, systemSearch, why);
    if (!module) {
        line = "\n  " + place + ": " + why;
        return std::nullopt;
    }
    SimFunctions functions;
    if (const std::vector<std::string> missing = bindAll(module, functions); !missing.empty()) {
        closeModule(module);
        return LibraryBinding(failure("The simulation library GlowTileSimDll found at " + place +
                                      lacking(path, systemSearch, missing) + ". Places searched:" +
                                      report + "\n  " + place + ": found, but incomplete"));
    }
    return LibraryBinding(
        BoundLibrary{std::make_shared<ShieldedLibrary>(functions), path, false, false, nullptr});
}

// A DLL this process cannot load itself: 32-bit ones go to the host, others are refused in
// words.
LibraryBinding bindForeignDll(const std::string &executableDir, const std::string &path,
                              PeKind kind, bool startLater) {
    const char *const bits = sizeof(void *) == 8 ? "64" : "32";
    if (kind == PeKind::Dll32) {
        const Expected<HostSettings, std::string> settings = defaultHostSettings(executableDir);
        if (!settings)
            return failure("The simulation library GlowTileSimDll at " + path +
                           " could not be used: " + settings.error() + ".");
        if (!startLater)
            return bindHostedLibrary(path, *settings);
        auto library = std::make_shared<HostedLibrary>(path, *settings);
        return BoundLibrary{library, path, true, true, library};
    }
    return failure("The simulation library GlowTileSimDll at " + path + " could not be used: " +
                   (kind == PeKind::Dll64
                        ? std::string("it is a 64-bit Windows DLL; this ") + bits +
                              "-bit program runs only 32-bit Windows DLLs through its host"
                        : std::string("it is not a Windows DLL")) +
                   ".");
}

#if defined(_WIN32)
// The front end's paths are UTF-8; a library in this process gets what its 8-bit calls can
// open. A path it cannot be given stops the game, as in the host: Init is not called, and
// fault() says why until the next Init.
class LibraryWithWindowsPaths final : public ShieldedLibrary {
  public:
    using ShieldedLibrary::ShieldedLibrary;

    std::uint32_t init(const char *path) override {
        const std::string given = path ? path : "";
        const simproto::LibraryPath spelled =
            given.size() > simproto::kMaxHandedPath
                ? simproto::LibraryPath{false, {}, simproto::pathTooLongReason(given.size())}
                : libraryPathFor(fullWindowsPath(wideFromUtf8(given)));
        if (!spelled.ok) {
            refused_ = "The game " + given.substr(0, 300) +
                       " cannot be handed to the library: " + spelled.why + ".";
            return 0;
        }
        refused_.clear();
        return ShieldedLibrary::init(spelled.path.c_str());
    }
    const char *fault() const override { return refused_.empty() ? nullptr : refused_.c_str(); }

  private:
    std::string refused_;
};

LibraryBinding withLibraryPaths(LibraryBinding binding) {
    if (binding.ok() && !binding->hosted)
        binding->library = std::make_shared<LibraryWithWindowsPaths>(
            std::static_pointer_cast<InProcessLibrary>(binding->library)->functions());
    return binding;
}
#endif

} // namespace

void keepCurrentFolderOutOfDllSearch() {
#if defined(_WIN32)
    // Every later load by name searches the program's folder and the system's only, and the
    // old-style search loses the current folder too.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    SetDllDirectoryW(L"");
#endif
}

namespace {

LibraryBinding bindBeside(const std::string &executableDir, bool startLater) {
    const std::string fileName = simLibraryFileName();
    const std::string beside = besideExecutable(executableDir, fileName);
    std::string report;
    std::string line;

#if defined(_WIN32)
    // Asked first, so a 32-bit DLL under a 64-bit program reaches the host, not error 193.
    const PeKind kind = peKindOf(beside);
    const bool loadable = kind == (sizeof(void *) == 8 ? PeKind::Dll64 : PeKind::Dll32);
    if (kind == PeKind::Dll32 || kind == PeKind::Dll64) {
        if (!loadable)
            return bindForeignDll(executableDir, beside, kind, startLater);
    }
    if (auto bound = bindInProcess(beside, false, beside, report, line))
        return *bound;
    report += line;
#else
    if (auto bound = bindInProcess(beside, false, beside, report, line))
        return *bound;
    report += line;
    const std::string dll = besideExecutable(executableDir, "GlowTileSimDll.dll");
    if (!fileExists(beside) && fileExists(dll))
        return bindForeignDll(executableDir, dll, peKindOf(dll), startLater);
#endif

    const std::string place = kSystemSearch;
    if (auto bound = bindInProcess(fileName, true, place, report, line))
        return *bound;
    report += line;
    return failure("The simulation library GlowTileSimDll (" + fileName +
                   ") could not be loaded. Places searched:" + report);
}

} // namespace

LibraryBinding bindSimLibrary(const std::string &executableDir, bool startLater) {
#if defined(_WIN32)
    return withLibraryPaths(bindBeside(executableDir, startLater));
#else
    return bindBeside(executableDir, startLater);
#endif
}

LibraryBinding bindSimLibraryFile(const std::string &path) {
    std::string line;
    if (auto bound = bindInProcess(path, false, path, "", line))
        return *bound;
    return failure("The simulation library GlowTileSimDll could not be loaded:" + line);
}
