// SPDX-License-Identifier: MIT
// Plays every bundled game through the library found in a folder, the way the front end does,
// and compares a digest of all pictures with the digests the stand-in gives on every platform
// and build: in-process on Linux and Windows (32 and 64 bits), and through the library host.
// Usage: game_pictures_test LIBRARY_FOLDER GAMES_FOLDER in-process|hosted
#include "loop/step_scheduler.h"
#include "simlink/library_binding.h"
#include "tests/support/check.h"

#include <cstdint>
#include <string>

namespace {

// FNV-1a over every new picture, in order.
struct Digest {
    std::uint64_t value = 14695981039346656037ull;
    int pictures = 0;
    void add(const Picture &picture) {
        for (const std::uint8_t b : picture)
            value = (value ^ b) * 1099511628211ull;
        ++pictures;
    }
};

struct Game {
    const char *name;
    std::uint64_t digest;
};

constexpr Game kGames[] = {
    {"demo", 0xf2bd6425c990546dull},
    {"keys", 0x408585df09222d59ull},
    {"snake", 0xce05c80e42f19b1bull},
    {"pong", 0x117db203a764e9c3ull},
};

constexpr int kTicks = 240;

// Keys change between ticks, as they do between the window's timer events.
void pressKeys(const SimFunctions &sim, std::uint32_t handle, int tick) {
    switch (tick) {
    case 40:
        sim.setKeyState(handle, 0x01);
        sim.setSnesKeyState(handle, 0, 0x0100); // Right on the first pad
        break;
    case 90:
        sim.setKeyState(handle, 0x84);
        sim.setSnesKeyState(handle, 0, 0x0800); // Up
        sim.setSnesKeyState(handle, 1, 0x8000); // B on the second pad
        break;
    case 160:
        sim.setKeyState(handle, 0);
        sim.setSnesKeyState(handle, 0, 0x0200); // Left
        sim.setSnesKeyState(handle, 1, 0);
        break;
    default:
        break;
    }
}

Digest play(const SimFunctions &sim, const std::string &path) {
    Digest digest;
    const std::uint32_t handle = sim.init(path.c_str());
    for (int tick = 0; tick < kTicks; ++tick) {
        pressKeys(sim, handle, tick);
        runTick(sim, handle, [&](const Picture &picture) { digest.add(picture); });
    }
    sim.exit(handle);
    return digest;
}

std::string hex(std::uint64_t v) {
    static const char digits[] = "0123456789abcdef";
    std::string s = "0x";
    for (int shift = 60; shift >= 0; shift -= 4)
        s += digits[(v >> shift) & 15];
    return s;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::cerr << "usage: game_pictures_test LIBRARY_FOLDER GAMES_FOLDER in-process|hosted\n";
        return 2;
    }
    const std::string games = argv[2];
    const bool hosted = std::string(argv[3]) == "hosted";
    const LibraryBinding binding = bindSimLibrary(argv[1]);
    if (!check::that(binding.ok(), "the library binds: " + binding.errorOrEmpty()))
        return check::finish();
    check::that(binding->hosted == hosted, std::string("the library runs ") + argv[3]);
    check::that((binding->functions.tick != nullptr) == hosted,
                "only the hosted binding brings a batched tick");

    SimFunctions oneCallAtATime = binding->functions;
    oneCallAtATime.tick = nullptr;
    for (const Game &game : kGames) {
        const std::string path = games + "/" + game.name + ".gtbin";
        const Digest digest = play(binding->functions, path);
        check::that(digest.pictures > 100, std::string(game.name) + " shows pictures");
        check::equal(hex(digest.value), hex(game.digest), std::string(game.name) + ": pictures");
        // The hosted binding's single calls must give the very same pictures as its ticks.
        if (hosted)
            check::equal(hex(play(oneCallAtATime, path).value), hex(game.digest),
                         std::string(game.name) + ": pictures one call at a time");
    }
    if (binding->functions.fault)
        check::that(binding->functions.fault() == nullptr, "no fault after all games");
    return check::finish();
}
