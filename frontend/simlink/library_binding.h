// SPDX-License-Identifier: MIT
// Finds the simulation library at run time and makes the library object for it.
#pragma once

#include "base/expected.h"
#include "simapi/sim_functions.h"

#include <memory>
#include <string>
#include <vector>

class HostedLibrary;

struct BoundLibrary {
    std::shared_ptr<SimLibrary> library;
    std::string loadedFrom;
    // The library runs in the library host, not in this process.
    bool hosted = false;
    // Asked to start the host later: it has not been started yet (LibraryStartTask starts it); the
    // library may not be called before.
    bool hostStarting = false;
    // The same library as the host's client, when hosted.
    std::shared_ptr<HostedLibrary> host;
};

// A library bound, or a complete message for the user naming the library, the missing function
// if any, and every place that was searched.
using LibraryBinding = Expected<BoundLibrary, std::string>;

// The library's file name on this platform: libGlowTileSimDll.so, GlowTileSimDll.dll, ...
std::string simLibraryFileName();

// Looks in executableDir first, then lets the system loader search by name. The current
// directory is never searched: a game folder must not be able to plant a library. A 32-bit
// Windows DLL that this process cannot load is run in the library host instead (on Linux a
// GlowTileSimDll.dll beside the executable counts when there is no libGlowTileSimDll.so
// there). The library stays loaded for the rest of the process.
// On Windows executableDir is UTF-8, and so are the game paths the bound table takes: its
// GlowTileSimInit hands the library the code page's spelling or the short (8.3) name.
// With startLater, a library for the host is not started here but left to LibraryStartTask, so that
// the window need not wait for it.
LibraryBinding bindSimLibrary(const std::string &executableDir, bool startLater = false);

// Loads exactly this file into this process (the library host uses it). On Windows the path is
// UTF-8, and the library's own DLLs are looked for in its folder and the system's only.
LibraryBinding bindSimLibraryFile(const std::string &path);

// Takes the current folder out of the search for DLLs by name, for the whole process, before
// any library is loaded: Open makes a game's folder current, and whatever DLLs lie beside a
// game must never load. Nothing on other systems.
void keepCurrentFolderOutOfDllSearch();
