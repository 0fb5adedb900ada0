// SPDX-License-Identifier: MIT
// Run-time binding of the simulation library (dlopen on POSIX, LoadLibraryEx on Windows).
#include "simlink/library_binding.h"

#include "simlink/hosted_binding.h"
#include "simlink/pe_file.h"
#include "simlink/pe_imports.h"
#if defined(_WIN32)
#include "simlink/windows_paths.h"
#endif

#include <array>
#include <filesystem>
#include <optional>
#include <system_error>
#include <type_traits>
#include <utility>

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

// The search flag is ignored here because dlopen decides by the path itself: with a slash it opens
// that file, without one it searches by name. RTLD_NOW resolves the library's undefined functions
// during the load, so a gap shows up here and not in the middle of a game; RTLD_LOCAL keeps its
// symbols from satisfying libraries loaded later.
ModuleHandle openModule(const std::string &path, bool, std::string &why) {
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        // dlerror clears its state when read and may return null, so it is called once and its
        // text is copied at once.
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

// Returns the name of the first missing function, or nullptr when all seven are there.
const char *bindAll(ModuleHandle module, SimFunctions &f) {
    const char *missing = nullptr;
    // A generic lambda, because each slot has its own function pointer type; slot is a reference,
    // so the reference is stripped before the cast. Binding goes on after a miss but keeps the
    // first name: with Step and Info both absent, the result is "GlowTileSimStep".
    auto bind = [&](const char *name, auto &slot) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(findSymbol(module, name));
        if (!slot && !missing)
            missing = name;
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

// "/opt/sim" and "/opt/sim/" both lead to "/opt/sim/libGlowTileSimDll.so". An empty directory gets
// no separator, which would otherwise turn the name into a path at the root.
std::string besideExecutable(const std::string &executableDir, const std::string &fileName) {
    std::string path = executableDir;
    if (!path.empty() && path.back() != kSeparator)
        path += kSeparator;
    return path + fileName;
}

// Called only in the branch for other systems than Windows, hence maybe_unused. The error_code
// overload makes a path that cannot be examined count as absent instead of throwing.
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
    if (const char *missing = bindAll(module, functions)) {
        closeModule(module);
        return LibraryBinding(failure(
            "The simulation library GlowTileSimDll found at " + place + " lacks the function " +
            missing + ". Places searched:" + report + "\n  " + place + ": found, but incomplete"));
    }
    return LibraryBinding(
        BoundLibrary{std::make_shared<InProcessLibrary>(functions), path, false, false, nullptr});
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
class LibraryWithWindowsPaths final : public InProcessLibrary {
  public:
    using InProcessLibrary::InProcessLibrary;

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
        return InProcessLibrary::init(spelled.path.c_str());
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

// Tries one place and never falls back to the host or to a search by name. The report passed on is
// empty, so a message about a missing function lists this file alone.
LibraryBinding bindSimLibraryFile(const std::string &path) {
    std::string line;
    if (auto bound = bindInProcess(path, false, path, "", line))
        return *bound;
    return failure("The simulation library GlowTileSimDll could not be loaded:" + line);
}
