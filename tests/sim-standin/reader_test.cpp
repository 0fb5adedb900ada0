// SPDX-License-Identifier: MIT
// The gtbin reader: a table of damaged files that must all be refused with a reason, and
// files that are no game at all; each loads as the error simulation without crashing.
#include "sim-standin/core/error_picture.h"
#include "sim-standin/core/gtbin_reader.h"
#include "sim-standin/core/gtbin_writer.h"
#include "sim-standin/core/simulation.h"
#include "tests/sim-standin/check.h"
#include "tests/sim-standin/program_fixture.h"
#include "tests/support/temp_dir.h"

#include <functional>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Three instructions (a constant-address load, a wait, a jump back) and one data word.
Bytes validFile() {
    return gtbin::encodeGtbin(
        programFrom("start: ldw r1, [w]\nwait 10\njmp start\n.data\nw: .word 5"));
}

void put32(Bytes &b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

constexpr std::size_t ins0 = 32;
constexpr std::size_t ins1 = 40;
constexpr std::size_t ins2 = 48;

struct BadCase {
    const char *name;
    std::function<void(Bytes &)> damage;
    const char *reason;
};

const std::vector<BadCase> badCases = {
    {"empty file", [](Bytes &b) { b.clear(); }, "shorter than the 32-byte header"},
    {"header cut short", [](Bytes &b) { b.resize(31); }, "shorter than the 32-byte header"},
    {"wrong magic", [](Bytes &b) { b[0] = 'X'; }, "wrong magic"},
    {"format version 2", [](Bytes &b) { b[4] = 2; }, "format version 2"},
    {"format version 0", [](Bytes &b) { b[4] = 0; }, "format version 0"},
    {"flags set", [](Bytes &b) { b[6] = 1; }, "flags or reserved"},
    {"reserved word set", [](Bytes &b) { b[31] = 0x80; }, "flags or reserved"},
    {"no instructions", [](Bytes &b) { put32(b, 8, 0); }, "instruction count 0"},
    {"too many instructions", [](Bytes &b) { put32(b, 8, 16385); }, "instruction count 16385"},
    {"instruction count near 2^32", [](Bytes &b) { put32(b, 8, 0xffffffff); },
     "instruction count 4294967295"},
    {"memory over 64 KiB", [](Bytes &b) { put32(b, 16, 65537); }, "memory size 65537"},
    {"data larger than memory", [](Bytes &b) { put32(b, 12, 8); }, "data size 8 is larger"},
    {"code cut short", [](Bytes &b) { b.resize(50); }, "the header says 60"},
    {"data cut short", [](Bytes &b) { b.resize(58); }, "the header says 60"},
    {"one byte too many", [](Bytes &b) { b.push_back(0); }, "file is 61 bytes, the header says 60"},
    {"entry point past the code", [](Bytes &b) { put32(b, 20, 3); }, "entry point 3"},
    {"unknown opcode", [](Bytes &b) { b[ins0] = 0xff; }, "instruction 0: unknown opcode 255"},
    {"opcode in a gap of the table", [](Bytes &b) { b[ins0] = 0x0f; }, "unknown opcode 15"},
    {"destination register 16", [](Bytes &b) { b[ins0 + 1] = 16; }, "register field a is 16"},
    {"source register 17", [](Bytes &b) { b[ins0 + 3] = 17; }, "register field c is 17"},
    {"jump past the code", [](Bytes &b) { put32(b, ins2 + 4, 3); }, "jump target 3"},
    {"negative jump", [](Bytes &b) { put32(b, ins2 + 4, 0xffffffff); }, "jump target -1"},
    {"constant address past memory", [](Bytes &b) { put32(b, ins0 + 4, 1); },
     "address 1 is outside the 4 bytes"},
    {"negative constant address", [](Bytes &b) { put32(b, ins0 + 4, 0xfffffffc); },
     "address -4 is outside"},
    {"unused register field set", [](Bytes &b) { b[ins1 + 1] = 1; }, "unused fields are not zero"},
    {"jump with a register", [](Bytes &b) { b[ins2 + 3] = 1; }, "unused fields are not zero"},
};

void expectErrorSimulation(const char *path, const std::string &name, const std::string &reason) {
    std::ostringstream log;
    gtbin::Simulation sim(path, log);
    gtbin::Picture picture{};
    check::that(sim.failed(), name + ": loads as the error simulation");
    check::that(log.str().find(reason) != std::string::npos &&
                    (path == nullptr || log.str().find(path) != std::string::npos),
                name + ": the log line names the file and '" + reason + "', got '" + log.str() +
                    "'");
    check::that(sim.takePicture(picture) && picture == gtbin::errorPicture() &&
                    !sim.takePicture(picture),
                name + ": shows the error picture once");
    check::equal(sim.step(), gtbin::errorWaitMs, name + ": steps wait 1000 ms");
}

void testValidFile() {
    const Bytes bytes = validFile();
    const gtbin::ReadResult read = gtbin::parseGtbin(bytes);
    check::that(read.program.has_value(), "the valid fixture is read: " + read.error);
    check::that(read.program && gtbin::encodeGtbin(*read.program) == bytes,
                "writing what was read gives the same bytes");
}

void testDamagedFiles(const TempDir &dir) {
    for (const BadCase &c : badCases) {
        Bytes bytes = validFile();
        c.damage(bytes);
        const gtbin::ReadResult read = gtbin::parseGtbin(bytes);
        check::that(!read.program && read.error.find(c.reason) != std::string::npos,
                    std::string(c.name) + ": refused with '" + c.reason + "', got '" + read.error +
                        "'");
        const std::string path = dir.write("damaged.gtbin", bytes).string();
        expectErrorSimulation(path.c_str(), c.name, c.reason);
    }
}

void testNoGameAtAll(const TempDir &dir) {
    expectErrorSimulation(nullptr, "null path", "no file name given");
    expectErrorSimulation("", "empty path", "no file name given");
    const std::string missing = dir.file("missing.gtbin").string();
    expectErrorSimulation(missing.c_str(), "missing file", "no such file");
    const std::string folder = dir.path().string();
    expectErrorSimulation(folder.c_str(), "a folder", "not a regular file");
    expectErrorSimulation("/dev/zero", "an endless device", "not a regular file");

    const std::string fifo = dir.file("pipe").string();
    if (mkfifo(fifo.c_str(), 0600) == 0) {
        expectErrorSimulation(fifo.c_str(), "a named pipe with no writer", "not a regular file");
    }

    const std::filesystem::path big = dir.write("big.gtbin", validFile());
    std::filesystem::resize_file(big, gtbin::maxFileSize + 1);
    expectErrorSimulation(big.string().c_str(), "a file over the size limit",
                          "at most " + std::to_string(gtbin::maxFileSize));

    std::mt19937 random(12345);
    for (int i = 0; i < 20; ++i) {
        Bytes garbage(static_cast<std::size_t>(random() % 2000));
        for (std::uint8_t &b : garbage) {
            b = static_cast<std::uint8_t>(random());
        }
        if (i % 2 == 0 && garbage.size() >= 8) {
            // Half of them pass the magic and version, to reach the deeper checks.
            const Bytes valid = validFile();
            std::copy(valid.begin(), valid.begin() + 8, garbage.begin());
        }
        const std::string path = dir.write("garbage.gtbin", garbage).string();
        std::ostringstream log;
        gtbin::Simulation sim(path.c_str(), log);
        check::that(sim.failed() && !log.str().empty(),
                    "random bytes " + std::to_string(i) + " are refused");
    }

    if (geteuid() != 0) {
        const std::filesystem::path locked = dir.write("locked.gtbin", validFile());
        chmod(locked.string().c_str(), 0);
        expectErrorSimulation(locked.string().c_str(), "an unreadable file", "cannot open");
    }
}

} // namespace

int main() {
    const TempDir dir;
    testValidFile();
    testDamagedFiles(dir);
    testNoGameAtAll(dir);
    return check::finish();
}
