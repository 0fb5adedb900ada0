// SPDX-License-Identifier: MIT
// The steps per second of a game at 50 steps a second through the library host, quiet and
// printing 16 KiB every step, each ticked at the pace it asks for, as the window ticks it.
// Usage: chatty_bench WIN32_BIN_FOLDER [SECONDS]
#include "frontend/simlink/hosted_binding.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Steps per second of a run of the given length, each tick started when the last one asked.
double stepsPerSecond(SimLibrary &library, double seconds) {
    const std::uint32_t handle = library.init("game");
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    auto next = start;
    long steps = 0;
    SimTickResult tick;
    while (Clock::now() < end && library.fault() == nullptr) {
        std::this_thread::sleep_until(next);
        library.tick(handle, kMaxStepsPerTick, tick);
        steps += tick.steps;
        next += std::chrono::milliseconds(tick.interval);
    }
    library.exit(handle);
    return static_cast<double>(steps) / std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: chatty_bench WIN32_BIN_FOLDER [SECONDS]\n");
        return 2;
    }
    const std::string bin = argv[1];
    const double seconds = argc > 2 ? std::atof(argv[2]) : 6.0;
    const Expected<HostSettings, std::string> settings = defaultHostSettings(bin);
    if (!settings) {
        std::fprintf(stderr, "%s\n", settings.error().c_str());
        return 1;
    }
    std::vector<LibraryBinding> bindings;
    for (const char *name : {"quiet50", "chatty50"}) {
        bindings.push_back(
            bindHostedLibrary(bin + "/bench-libraries/" + name + "/GlowTileSimDll.dll", *settings));
        if (!bindings.back()) {
            std::fprintf(stderr, "%s\n", bindings.back().error().c_str());
            return 1;
        }
    }
    // Alternating short runs, so a change in the machine's load touches both alike.
    double quiet = 0;
    double chatty = 0;
    const int rounds = 3;
    for (int r = 0; r < rounds; ++r) {
        quiet += stepsPerSecond(*bindings[0]->library, seconds / rounds) / rounds;
        chatty += stepsPerSecond(*bindings[1]->library, seconds / rounds) / rounds;
    }
    std::printf("A game at 50 steps a second through the library host, %.1f s each:\n", seconds);
    std::printf("  quiet:                     %6.1f steps/s\n", quiet);
    std::printf("  printing 16 KiB every step: %6.1f steps/s (%.3f of the quiet one)\n", chatty,
                chatty / quiet);
    for (const LibraryBinding &binding : bindings)
        if (const char *fault = binding->library->fault())
            std::printf("  fault: %s\n", fault);
    return 0;
}
