// SPDX-License-Identifier: MIT
// The seven functions of a 32-bit Windows library that this process cannot load, served by the
// library host (glowtile-simhost.exe; through Wine on Linux). One host at a time per process.
#pragma once

#include "simlink/library_binding.h"

#include <chrono>
#include <string>
#include <vector>

// How long the host may take: to start and load the library (Wine may first have to set up
// its prefix), and to answer one call or one tick. A call beyond its limit stops the game.
inline constexpr std::chrono::milliseconds kHostStartLimit{60'000};
inline constexpr std::chrono::milliseconds kHostCallLimit{5'000};

struct HostSettings {
    // The command that starts the host, the library's path is added as the last argument:
    // [wine, .../glowtile-simhost.exe] on Linux, [...\glowtile-simhost.exe] on Windows.
    std::vector<std::string> command;
    std::chrono::milliseconds startLimit = kHostStartLimit;
    std::chrono::milliseconds callLimit = kHostCallLimit;
};

inline constexpr const char *kHostProgramName = "glowtile-simhost.exe";

// The default command for a host beside the executable, or empty with why (Wine is missing,
// the host program is missing).
std::vector<std::string> defaultHostCommand(const std::string &executableDir, std::string &why);

// Starts the host for the library at dllPath and fills the table from it. Replaces the host
// started by an earlier call. On failure the message names the library and what went wrong.
LibraryBinding bindHostedLibrary(const std::string &dllPath, const HostSettings &settings);

// The running host's process id (for measurements), or -1.
long hostedLibraryProcessId();
