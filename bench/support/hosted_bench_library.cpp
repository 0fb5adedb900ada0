// SPDX-License-Identifier: MIT
// The makers' kind of library through its host, for benchmarks.
#include "bench/support/hosted_bench_library.h"

#include "frontend/simlink/hosted_binding.h"
#include "frontend/simlink/library_binding.h"

#include <cstdio>

// Looks up the host command first and binds the library only if that succeeds, so either step can
// fail and both end in the same message and null result. The caller shares ownership of the
// library.
std::shared_ptr<SimLibrary> hostedBenchLibrary(const std::string &win32BinFolder) {
    const Expected<std::vector<std::string>, std::string> command =
        defaultHostCommand(win32BinFolder);
    // Empty when a command was found; a failed bind then puts its own reason here.
    std::string why = command.errorOrEmpty();
    if (command) {
        HostSettings settings;
        settings.command = *command;
        const LibraryBinding binding =
            bindHostedLibrary(win32BinFolder + "/GlowTileSimDll.dll", settings);
        if (binding)
            return binding->library;
        why = binding.error();
    }
    std::fprintf(stderr, "no hosted figures: %s\n", why.c_str());
    return nullptr;
}
