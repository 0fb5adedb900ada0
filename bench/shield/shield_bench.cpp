// SPDX-License-Identifier: MIT
// Prints what keeping a library's calls apart costs: the floating-point state's save and
// restore per call alone, and the steps per second of ticks that never wait through the bare
// C functions and through the kept-apart library (its FP state, the picture's room and the
// marks of its calls), with the share of the steps the FP state's switch takes.
// Usage: shield_bench [LIBRARY GAME]  (by default the stand-in and a game that never waits: each
// step moves a pixel, shows the picture and asks for no pause)
#include "frontend/shield/fp_control.h"
#include "frontend/shield/shielded_library.h"
#include "frontend/simlink/library_binding.h"
#include "standins/sim-standin/asm/assembler.h"
#include "standins/sim-standin/core/gtbin_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// New pictures and ticks per step in the last run.
double pictures = 0;
double ticks = 0;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// What one switch each way costs: the program's state read, the library's loaded where it differs,
// the library's read back and the program's loaded where it differs.
// One read of the state: what a tick costs at its start and end and around each new picture
// told (the loads happen only where the library changed its state, and are far cheaper).
double fpReadNanoseconds() {
    constexpr int calls = 20'000'000;
    std::uint32_t sink = 0;
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) {
        const FpControl now = readFpControl();
        sink += now.mxcsr + now.x87;
    }
    const double seconds = secondsSince(start);
    return sink == 1 ? 0 : seconds / calls * 1e9;
}

double fpSwitchNanoseconds() {
    constexpr int calls = 20'000'000;
    FpControl library = readFpControl();
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) {
        const FpControl program = readFpControl();
        writeFpControl(library, program);
        library = readFpControl();
        writeFpControl(program, library);
    }
    return secondsSince(start) / calls * 1e9;
}

// Steps per second of ticks of 30 steps, over about a second, each new picture told as the
// session has it told in this process.
double stepsPerSecond(SimLibrary &sim, const char *game) {
    std::uint64_t told = 0;
    const PictureArrived arrived = [&told](const SimTickResult &) { ++told; };
    const std::uint32_t handle = sim.init(game);
    SimTickResult tick;
    std::uint64_t steps = 0;
    std::uint64_t ticksRun = 0;
    const auto start = Clock::now();
    double seconds = 0;
    while ((seconds = secondsSince(start)) < 1.0) {
        for (int i = 0; i < 100; ++i) {
            sim.tick(handle, kMaxStepsPerTick, tick, arrived);
            steps += std::uint64_t(tick.steps);
            ++ticksRun;
        }
    }
    sim.exit(handle);
    pictures = double(told) / double(steps);
    ticks = double(ticksRun) / double(steps);
    return double(steps) / seconds;
}

std::string neverWaitingGame() {
    const gtasm::AssemblyResult assembled = gtasm::assemble(
        "loop: add r1, r1, 1\nmod r2, r1, 26\npset r2, r2, r1\nshow\nwait 0\njmp loop", "bench");
    if (!assembled.program)
        return {};
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "glowtile-shield-bench.gtbin";
    const std::vector<std::uint8_t> bytes = gtbin::encodeGtbin(*assembled.program);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    return file.string();
}

} // namespace

int main(int argc, char **argv) {
    const std::string library = argc > 2 ? argv[1] : STANDIN_LIBRARY;
    const std::string game = argc > 2 ? argv[2] : neverWaitingGame();
    const LibraryBinding binding = bindSimLibraryFile(library);
    if (!binding.ok()) {
        std::fprintf(stderr, "%s\n", binding.errorOrEmpty().c_str());
        return 1;
    }
    const SimFunctions functions =
        static_cast<const InProcessLibrary &>(*binding->library).functions();
    InProcessLibrary bare(functions);
    ShieldedLibrary kept(functions);

    const double fp = fpSwitchNanoseconds();
    const double read = fpReadNanoseconds();
    std::printf("floating-point state switched to the library and back once: %.2f ns\n", fp);
    std::printf("floating-point state read once: %.2f ns\n", read);
    // Best of three each, alternating, so that a busy moment of the machine counts less.
    double bareRate = 0, keptRate = 0;
    for (int round = 0; round < 3; ++round) {
        bareRate = std::max(bareRate, stepsPerSecond(bare, game.c_str()));
        keptRate = std::max(keptRate, stepsPerSecond(kept, game.c_str()));
    }
    // Two reads a tick (the program's at its start, the library's at its end) and one around
    // each new picture told.
    const double fpShare = (pictures + 2 * ticks) * read * 1e-9 * keptRate * 100;
    std::printf("%s, %s, ticks that never wait:\n", library.c_str(), game.c_str());
    std::printf("  bare C functions:   %12.0f steps/s\n", bareRate);
    std::printf("  kept apart:         %12.0f steps/s (%.2f %% fewer)\n", keptRate,
                (1 - keptRate / bareRate) * 100);
    if (argc <= 2)
        std::filesystem::remove(game);
    std::printf("  %.2f new pictures and %.3f ticks a step; the FP state's share of the steps' "
                "time: %.3f %%\n",
                pictures, ticks, fpShare);
    // The program ticks a game that never waits at its own pace: 30 steps every 10 ms.
    const double paced = 1000.0 / kMinTickIntervalMs * kMaxStepsPerTick;
    std::printf("  at the program's pace (%.0f steps/s) the FP state takes %.4f %% of a second\n",
                paced, (pictures + 2 * ticks) * read * 1e-9 * paced * 100);
    return 0;
}
