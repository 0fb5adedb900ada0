// SPDX-License-Identifier: MIT
// The seven C functions as the front end calls them: handles, harmless calls on handles that
// are not live, independent simulations, determinism, the info text and the exported names.
#include "sim-standin/core/error_picture.h"
#include "sim-standin/core/gtbin_writer.h"
#include "simlink/glowtile_sim.h"
#include "tests/sim-standin/check.h"
#include "tests/sim-standin/program_fixture.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

using Picture = std::array<std::uint8_t, GLOWTILE_PICTURE_SIZE>;

const std::string games = GAMES_DIR;

std::string info() {
    std::array<char, GLOWTILE_INFO_SIZE> buffer{};
    check::equal(GlowTileSimInfo(buffer.data(), static_cast<std::int32_t>(buffer.size())), 0,
                 "info returns 0");
    return buffer.data();
}

// The part of the info text about the last game: what follows "last game: ".
std::string lastGameLines() {
    const std::string text = info();
    const std::string marker = "\nlast game: ";
    const auto at = text.find(marker);
    return at == std::string::npos ? "(no last game line) " + text
                                   : text.substr(at + marker.size());
}

void testInfo() {
    const std::string text = info();
    const auto lines = std::count(text.begin(), text.end(), '\n') + 1;
    check::that(lines == 4 && text.back() != '\n', "info has four lines before any load: " + text);
    check::equal(lastGameLines(), std::string("none"), "nothing loaded yet");
    check::that(text.find("stand-in") != std::string::npos &&
                    text.find("version 1.0.0") != std::string::npos &&
                    text.find("gtbin format 1") != std::string::npos,
                "info names the stand-in, its version and the format version: " + text);

    std::array<char, 8> small;
    small.fill('#');
    GlowTileSimInfo(small.data(), 5);
    check::that(std::memcmp(small.data(), text.data(), 4) == 0 && small[4] == '\0' &&
                    small[5] == '#',
                "a short buffer gets a cut, terminated text and nothing past its size");
    GlowTileSimInfo(small.data(), 1);
    check::that(small[0] == '\0', "a one-byte buffer gets the terminator only");
    small[0] = '#';
    GlowTileSimInfo(small.data(), 0);
    GlowTileSimInfo(small.data(), -5);
    GlowTileSimInfo(nullptr, 100);
    check::that(small[0] == '#', "size 0, a negative size and a null buffer write nothing");
}

void expectInert(std::uint32_t handle, const std::string &what) {
    Picture picture;
    picture.fill(0xAA);
    check::equal(GlowTileSimStep(handle), 20, what + ": Step returns 20");
    check::equal(GlowTileSimGetPicture(handle, picture.data()), 0, what + ": no picture");
    check::that(picture[0] == 0xAA && picture[519] == 0xAA, what + ": buffer left untouched");
    check::equal(GlowTileSimSetKeyState(handle, 0xff), 0, what + ": SetKeyState ignored");
    check::equal(GlowTileSimSetSnesKeyState(handle, 0, 0xfff0), 0, what + ": pad ignored");
    check::equal(GlowTileSimExit(handle), 0, what + ": Exit does nothing");
}

void testHandles() {
    expectInert(0, "handle 0");
    expectInert(0x7fffffff, "an unknown handle");

    const std::string keys = games + "/keys.gtbin";
    std::set<std::uint32_t> seen;
    std::uint32_t last = 0;
    for (int i = 0; i < 5; ++i) {
        const std::uint32_t h = GlowTileSimInit(i % 2 == 0 ? keys.c_str() : "/no/such/game");
        check::that(h != 0 && h > last && seen.insert(h).second,
                    "Init gives a new handle, never 0, also for a file that fails to load");
        last = h;
        GlowTileSimExit(h);
        expectInert(h, "an ended handle");
    }
    const std::uint32_t h = GlowTileSimInit(keys.c_str());
    check::equal(GlowTileSimGetPicture(h, nullptr), 0, "a null picture buffer is refused");
    GlowTileSimExit(h);
    GlowTileSimExit(h);
}

// The info text tells the last game's result, so that a desktop user can read why the error
// picture shows; a fault while running counts as well as a file that could not be loaded.
void testLastGameInInfo() {
    const TempDir dir;
    const std::string faulting =
        dir.write("faults.gtbin",
                  gtbin::encodeGtbin(programFrom("mov r2, 1\nmov r3, 0\ndiv r1, r2, r3\nwait 0")))
            .string();
    const std::string keys = games + "/keys.gtbin";
    const std::string longName = "/no/such/" + std::string(900, 'x') + "/tail.gtbin";
    struct Case {
        std::string path;
        std::string expected;
    };
    const std::array cases = {
        Case{keys, keys + "\nloaded"},
        Case{"/no/such/game.gtbin", "/no/such/game.gtbin\nnot loaded: cannot open: no such file"},
        Case{faulting, faulting + "\nloaded"},
        Case{longName, "..." + longName.substr(longName.size() - 300) +
                           "\nnot loaded: cannot open: no such file"},
    };
    for (const Case &c : cases) {
        const std::uint32_t h = GlowTileSimInit(c.path.c_str());
        check::equal(lastGameLines(), c.expected, "after loading " + c.path.substr(0, 40));
        GlowTileSimExit(h);
    }

    const std::uint32_t h = GlowTileSimInit(faulting.c_str());
    GlowTileSimStep(h);
    check::equal(lastGameLines(), faulting + "\nstopped: division by zero at instruction 2",
                 "a fault replaces the load's result");
    GlowTileSimStep(h);
    GlowTileSimExit(h);
    check::equal(lastGameLines(), faulting + "\nstopped: division by zero at instruction 2",
                 "the result outlasts the simulation");
}

void testErrorSimulation() {
    const std::uint32_t h = GlowTileSimInit("/no/such/game.gtbin");
    Picture picture{};
    check::that(GlowTileSimGetPicture(h, picture.data()) != 0 &&
                    std::equal(picture.begin(), picture.end(), gtbin::errorPicture().begin()),
                "a file that fails to load shows the error picture");
    check::equal(GlowTileSimGetPicture(h, picture.data()), 0, "the error picture comes once");
    check::equal(GlowTileSimStep(h), 1000, "the error simulation steps every 1000 ms");
    GlowTileSimExit(h);
}

Picture stepAndTake(std::uint32_t handle) {
    Picture picture{};
    GlowTileSimStep(handle);
    if (GlowTileSimGetPicture(handle, picture.data()) == 0) {
        picture.fill(0xEE);
    }
    return picture;
}

void testIndependence() {
    const std::string keys = games + "/keys.gtbin";
    const std::uint32_t a = GlowTileSimInit(keys.c_str());
    const std::uint32_t b = GlowTileSimInit(keys.c_str());
    GlowTileSimSetKeyState(a, 0x01);
    GlowTileSimSetSnesKeyState(b, 1, 0x8000);
    const Picture pa = stepAndTake(a);
    const Picture pb = stepAndTake(b);
    constexpr std::size_t button1 = 3 * 26 + 2;
    constexpr std::size_t pad1B = 15 * 26 + 3;
    check::that(pa[button1] == 15 && pa[pad1B] == 0, "the first simulation sees its own keys");
    check::that(pb[button1] == 0 && pb[pad1B] == 15, "the second simulation sees its own pad");
    GlowTileSimExit(a);
    check::equal(stepAndTake(b)[pad1B], 15, "ending one simulation leaves the other running");
    GlowTileSimExit(b);
}

// One run of a game under a fixed key script: every delay and every picture, in order.
std::vector<std::uint8_t> record(const std::string &game) {
    const std::uint32_t h = GlowTileSimInit(game.c_str());
    std::vector<std::uint8_t> trace;
    Picture picture{};
    for (int step = 0; step < 1500; ++step) {
        static constexpr std::array<std::uint16_t, 6> script = {0x0100, 0x0800, 0x0200,
                                                                0x0400, 0x1000, 0x0000};
        if (step % 37 == 0) {
            const std::uint16_t state = script[static_cast<std::size_t>(step / 37) % 6];
            GlowTileSimSetSnesKeyState(h, 0, state);
            GlowTileSimSetSnesKeyState(h, 1, script[(static_cast<std::size_t>(step / 37) + 3) % 6]);
        }
        const std::uint16_t delay = GlowTileSimStep(h);
        trace.push_back(static_cast<std::uint8_t>(delay));
        if (GlowTileSimGetPicture(h, picture.data()) != 0) {
            trace.insert(trace.end(), picture.begin(), picture.end());
        }
    }
    GlowTileSimExit(h);
    return trace;
}

void testDeterminism() {
    for (const char *name : {"snake", "pong", "demo"}) {
        const std::string game = games + "/" + name + ".gtbin";
        const std::vector<std::uint8_t> first = record(game);
        check::that(first.size() > 1500 * GLOWTILE_PICTURE_SIZE / 2,
                    std::string(name) + " shows pictures");
        check::that(first == record(game),
                    std::string(name) + ": the same file and keys give the same pictures");
    }
}

#if defined(_WIN32)
// The names in the loaded DLL's export table. 32-bit builds also keep the decorated aliases
// (GlowTileSimInit@4), which programs linked against the import library use.
std::set<std::string> exportedNames() {
    std::set<std::string> names;
    const HMODULE module = LoadLibraryA(LIBRARY_FILE);
    if (!module)
        return names;
    const auto *base = reinterpret_cast<const unsigned char *>(module);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &entry =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const auto *exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(base + entry.VirtualAddress);
    const auto *nameOffsets = reinterpret_cast<const DWORD *>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        std::string name = reinterpret_cast<const char *>(base + nameOffsets[i]);
        if (sizeof(void *) == 4 && name.find('@') != std::string::npos)
            name.erase(name.find('@'));
        names.insert(name);
    }
    // The plain names must be there themselves, not only as aliases.
    for (const char *plain : {"GlowTileSimInit", "GlowTileSimStep", "GlowTileSimInfo"})
        if (!GetProcAddress(module, plain))
            names.insert(std::string("missing ") + plain);
    FreeLibrary(module);
    return names;
}
#else
std::set<std::string> exportedNames() {
    const std::string command = std::string("nm -D --defined-only ") + LIBRARY_FILE;
    FILE *pipe = popen(command.c_str(), "r");
    std::set<std::string> names;
    if (!check::that(pipe != nullptr, "nm runs")) {
        return names;
    }
    std::array<char, 512> line;
    while (std::fgets(line.data(), static_cast<int>(line.size()), pipe) != nullptr) {
        std::string text = line.data();
        text.erase(text.find_last_not_of("\r\n") + 1);
        const auto space = text.find_last_of(' ');
        names.insert(text.substr(space + 1));
    }
    pclose(pipe);
    return names;
}
#endif

void testExportedNames() {
    const std::set<std::string> names = exportedNames();
    const std::set<std::string> expected = {"GlowTileSimExit",        "GlowTileSimGetPicture",
                                            "GlowTileSimInfo",        "GlowTileSimInit",
                                            "GlowTileSimSetKeyState", "GlowTileSimSetSnesKeyState",
                                            "GlowTileSimStep"};
    std::string found;
    for (const std::string &n : names) {
        found += n + " ";
    }
    check::that(names == expected, "the library exports the seven functions only: " + found);
}

} // namespace

int main() {
    testInfo();
    testHandles();
    testErrorSimulation();
    testLastGameInInfo();
    testIndependence();
    testDeterminism();
    testExportedNames();
    return check::finish();
}
