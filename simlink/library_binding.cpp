// SPDX-License-Identifier: MIT
// Run-time binding of the simulation library (dlopen on POSIX, LoadLibraryEx on Windows).
#include "simlink/library_binding.h"

#include <array>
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

ModuleHandle openModule(const std::string &path, bool systemSearch, std::string &why) {
    // LOAD_LIBRARY_SEARCH_DEFAULT_DIRS keeps the current directory out of the search.
    const DWORD flags = systemSearch ? LOAD_LIBRARY_SEARCH_DEFAULT_DIRS : 0;
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, flags);
    if (!module)
        why = "error " + std::to_string(GetLastError());
    return module;
}
void *findSymbol(ModuleHandle module, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(module, name));
}
void closeModule(ModuleHandle module) {
    FreeLibrary(module);
}
const char *const kSystemSearch = "the system's DLL search path (without the current directory)";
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

// Returns the name of the first missing function, or nullptr when all seven are there.
const char *bindAll(ModuleHandle module, SimFunctions &f) {
    const char *missing = nullptr;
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

LibraryBinding bindSimLibrary(const std::string &executableDir) {
    LibraryBinding result;
    const std::string fileName = simLibraryFileName();
    std::string besideExecutable = executableDir;
    if (!besideExecutable.empty() && besideExecutable.back() != kSeparator)
        besideExecutable += kSeparator;
    besideExecutable += fileName;

    // A bare name (no separator) makes the loader use its ordinary search.
    const std::array<std::pair<std::string, bool>, 2> attempts = {
        std::pair{besideExecutable, false}, std::pair{fileName, true}};
    std::string report;
    for (const auto &[path, systemSearch] : attempts) {
        std::string why;
        ModuleHandle module = openModule(path, systemSearch, why);
        const std::string place = systemSearch ? std::string(kSystemSearch) : path;
        if (!module) {
            report += "\n  " + place + ": " + why;
            continue;
        }
        if (const char *missing = bindAll(module, result.functions)) {
            result.functions = {};
            result.error = "The simulation library GlowTileSimDll found at " + place +
                           " lacks the function " + missing + ". Places searched:" + report +
                           "\n  " + place + ": found, but incomplete";
            closeModule(module);
            return result;
        }
        result.ok = true;
        result.loadedFrom = systemSearch ? fileName : path;
        return result;
    }
    result.error = "The simulation library GlowTileSimDll (" + fileName +
                   ") could not be loaded. Places searched:" + report;
    return result;
}
