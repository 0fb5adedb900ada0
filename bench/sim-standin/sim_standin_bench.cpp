// SPDX-License-Identifier: MIT
// Prints how fast the stand-in library runs: the machine's instruction rate, the fixed cost of
// a Step that only waits plus a GetPicture, and the cost of a step of each sample game.
#include "simapi/glowtile_sim.h"
#include "standins/sim-standin/asm/assembler.h"
#include "standins/sim-standin/core/gtbin_writer.h"
#include "standins/sim-standin/core/machine.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Ends the program with status 1 on the first assembler error, so callers always get an assembled
// program back and need no check of their own.
gtbin::Program assembleOrExit(const char *source) {
    gtasm::AssemblyResult result = gtasm::assemble(source, "bench");
    if (!result.program) {
        std::fprintf(stderr, "%s\n", result.errors.front().c_str());
        std::exit(1);
    }
    return *result.program;
}

// Runs a program that never waits, one full budget at a time, and reports instructions/s.
void instructionRate(const char *name, const char *source) {
    gtbin::Machine machine(assembleOrExit(source));
    constexpr std::uint32_t budget = 10'000'000;
    // One budget runs untimed first, so that what happens only at the start stays out of the rate.
    machine.run(budget);
    const auto start = Clock::now();
    // The count runs on from the untimed budget, so it is noted here and subtracted below; the
    // rate then rests on what the machine really executed, not on 20 times the budget.
    const std::uint64_t before = machine.executed();
    for (int i = 0; i < 20; ++i) {
        machine.run(budget);
    }
    const double seconds = secondsSince(start);
    std::printf("  %-34s %8.1f million instructions/s\n", name,
                static_cast<double>(machine.executed() - before) / seconds / 1e6);
}

// Step + GetPicture through the C functions on a game written to a temporary file.
void callCost(const char *name, const char *source) {
    // The process id in the name keeps two benchmarks running at once from writing the same file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("sim-standin-bench-" + std::to_string(getpid()));
    const std::vector<std::uint8_t> bytes = gtbin::encodeGtbin(assembleOrExit(source));
    // The stream is a temporary: it is destroyed at the end of this statement, which flushes and
    // closes the file before Init opens it by name.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const std::uint32_t h = GlowTileSimInit(file.string().c_str());
    std::filesystem::remove(file);
    std::array<std::uint8_t, GLOWTILE_PICTURE_SIZE> picture{};
    constexpr int calls = 5'000'000;
    // Adds up what the calls return and is printed as its lowest bit, so the results count as
    // used. Being unsigned, it could wrap without harm.
    unsigned sink = 0;
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) {
        sink += GlowTileSimStep(h);
        sink += GlowTileSimGetPicture(h, picture.data());
    }
    std::printf("  %-34s %8.1f ns per Step + GetPicture (%u)\n", name,
                secondsSince(start) / calls * 1e9, sink % 2);
    GlowTileSimExit(h);
}

void gameSteps() {
    for (const char *name : {"demo", "keys", "snake", "pong"}) {
        const std::string game = std::string(GAMES_DIR) + "/" + name + ".gtbin";
        const std::uint32_t h = GlowTileSimInit(game.c_str());
        std::array<std::uint8_t, GLOWTILE_PICTURE_SIZE> picture{};
        constexpr int steps = 20000;
        const auto start = Clock::now();
        for (int step = 0; step < steps; ++step) {
            if (step % 50 == 0) {
                // Pad 0 moves on at every change and pad 1 more slowly, so the pairs vary: step 50
                // gives entries 1 and 0, step 150 gives 3 and 2, step 200 gives 0 and 2.
                static constexpr std::array<std::uint16_t, 4> held = {0x0100, 0x0800, 0x0200,
                                                                      0x1400};
                GlowTileSimSetSnesKeyState(h, 0, held[static_cast<std::size_t>(step / 50) % 4]);
                GlowTileSimSetSnesKeyState(h, 1, held[static_cast<std::size_t>(step / 70) % 4]);
                // The 400 changes give 0 to 399, and the cast wraps them: step 12800 gives 256,
                // which is sent as 0.
                GlowTileSimSetKeyState(h, static_cast<std::uint8_t>(step / 50));
            }
            GlowTileSimStep(h);
            GlowTileSimGetPicture(h, picture.data());
        }
        // The time includes the key calls, three at every 50th step.
        std::printf("  %-6s %8.2f us per step (Step + GetPicture)\n", name,
                    secondsSince(start) / steps * 1e6);
        GlowTileSimExit(h);
    }
}

} // namespace

int main() {
    std::printf("machine instruction rate:\n");
    // The branch would fall through once r1 reached 0x7fffffff, about 2.1 billion passes. The 21
    // budgets make 210 million instructions, at four a pass some 53 million passes, so the loop
    // outlasts the run.
    instructionRate("arithmetic and branch loop",
                    "mov r4, 0x7fffffff\nloop: add r1, r1, 1\nand r2, r1, 255\n"
                    "xor r3, r3, r2\nblt r1, r4, loop");
    instructionRate("pixels and memory loop",
                    "loop: add r1, r1, 1\nmod r2, r1, 26\nstb r2, [b]\nldb r3, [b]\n"
                    "pset r2, r3, r1\njmp loop\n.data\nb: .byte 0");
    std::printf("fixed cost of a call:\n");
    callCost("step that only waits, no picture", "loop: wait 20\njmp loop");
    // Differs from the program above only by the show, so the gap between the two rows is what
    // showing a picture adds to a call pair.
    callCost("step that shows and waits", "loop: show\nwait 20\njmp loop");
    std::printf("typical step of each sample game:\n");
    gameSteps();
    return 0;
}
