// SPDX-License-Identifier: MIT
// The gtbin reader: a table of damaged files that must all be refused with a reason, and
// files that are no game at all; each loads as the error simulation without crashing.
#include "standins/sim-standin/core/error_picture.h"
#include "standins/sim-standin/core/gtbin_reader.h"
#include "standins/sim-standin/core/gtbin_writer.h"
#include "standins/sim-standin/core/simulation.h"
#include "tests/sim-standin/program_fixture.h"
#include "tests/support/case_rows.h"
#include "tests/support/temp_folder.h"

#include <QTest>

#include <functional>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Three instructions (a constant-address load, a wait, a jump back) and one data word.
Bytes validFile() {
    // The file is 60 bytes: a 32-byte header, three instructions of 8 bytes and 4 bytes of data.
    // The offsets and expected reasons in badCases depend on this, so changing the program means
    // going through that table again.
    return gtbin::encodeGtbin(
        programFrom("start: ldw r1, [w]\nwait 10\njmp start\n.data\nw: .word 5"));
}

// Overwrites four bytes in little-endian order: 16385, or 0x4001, becomes 01 40 00 00. The vector
// doesn't grow, so at + 3 must lie inside it.
void put32(Bytes &b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// Where the three instructions start, at 32 + 8 * n. Within one, the cases below damage byte 0 for
// the opcode, bytes 1 and 3 for register fields a and c, and the four bytes from 4 for the
// constant.
constexpr std::size_t ins0 = 32;
constexpr std::size_t ins1 = 40;
constexpr std::size_t ins2 = 48;

struct BadCase {
    const char *name;
    // Changes a fresh copy of the valid file in place, and may also shorten or lengthen it.
    std::function<void(Bytes &)> damage;
    // Must occur both in the parser's error and in the log line of the simulation.
    const char *reason;
};

// The header fields hit here are the version at 4, flags at 6, instruction count at 8, data size
// at 12, memory size at 16 and entry point at 20. A changed count or data size also makes the file
// length wrong, yet the reason must name the field itself, so those checks have to come before the
// length check. With three instructions, 3 is the first invalid entry point or jump target. The
// word load at address 1 would need bytes 1 to 4 of a 4-byte memory.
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

// Loads path as a simulation: it must be the error simulation, say why in one log line naming
// the file, show the error picture once and then step every 1000 ms.
void expectErrorSimulation(const char *path, const std::string &reason) {
    std::ostringstream log;
    gtbin::Simulation sim(path, log);
    gtbin::Picture picture{};
    // A failed check returns from this helper only, not from the test that called it, but Qt still
    // records the failure.
    QVERIFY2(sim.failed(), "loads as the error simulation");
    // The null test must come before the search, since searching a string for a null pointer is
    // undefined.
    QVERIFY2(log.str().find(reason) != std::string::npos &&
                 (path == nullptr || log.str().find(path) != std::string::npos),
             ("the log line names the file and '" + reason + "', got '" + log.str() + "'").c_str());
    // The calls run from left to right: the first takes the picture, the last proves that none is
    // left.
    QVERIFY2(sim.takePicture(picture) && picture == gtbin::errorPicture() &&
                 !sim.takePicture(picture),
             "shows the error picture once");
    QCOMPARE(sim.step(), gtbin::errorWaitMs);
}

// What stands at the path given to the library, for the files that are no game at all.
enum class NoGame { NullPath, EmptyPath, Missing, Folder, EndlessDevice, Fifo, TooBig, Unreadable };

} // namespace

// Lets the enum be the type of a test data column. The macro specialises a Qt template, so it has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(NoGame)

class ReaderTest : public QObject {
    Q_OBJECT

  private slots:
    void validFile() {
        // The leading colons are needed, because this slot has the same name as the free function
        // and hides it.
        const Bytes bytes = ::validFile();
        const gtbin::ReadResult read = gtbin::parseGtbin(bytes);
        QVERIFY2(read.program.has_value(), read.error.c_str());
        QVERIFY2(gtbin::encodeGtbin(*read.program) == bytes,
                 "writing what was read gives the same bytes");
    }

    void damagedFiles_data() { addCaseRows(badCases); }
    void damagedFiles() {
        const BadCase &c = currentCase(badCases);
        Bytes bytes = ::validFile();
        c.damage(bytes);
        const gtbin::ReadResult read = gtbin::parseGtbin(bytes);
        QVERIFY2(
            !read.program && read.error.find(c.reason) != std::string::npos,
            ("refused with '" + std::string(c.reason) + "', got '" + read.error + "'").c_str());
        // The same bytes now go through a file, to check that the parser's reason reaches the log
        // and that the simulation turns into the error one.
        const std::string path = folder_.write("damaged.gtbin", bytes);
        expectErrorSimulation(path.c_str(), c.reason);
    }

    void noGameAtAll_data() {
        QTest::addColumn<NoGame>("kind");
        QTest::addColumn<QByteArray>("reasonText");
        QTest::newRow("null path") << NoGame::NullPath << QByteArray("no file name given");
        QTest::newRow("empty path") << NoGame::EmptyPath << QByteArray("no file name given");
        QTest::newRow("missing file") << NoGame::Missing << QByteArray("no such file");
        QTest::newRow("a folder") << NoGame::Folder << QByteArray("not a regular file");
        QTest::newRow("an endless device")
            << NoGame::EndlessDevice << QByteArray("not a regular file");
        QTest::newRow("a named pipe with no writer")
            << NoGame::Fifo << QByteArray("not a regular file");
        // The limit is taken from the constant, so the expected text follows when it changes.
        QTest::newRow("a file over the size limit")
            << NoGame::TooBig << QByteArray::number(gtbin::maxFileSize).prepend("at most ");
        QTest::newRow("an unreadable file") << NoGame::Unreadable << QByteArray("cannot open");
    }
    void noGameAtAll() {
        QFETCH(NoGame, kind);
        QFETCH(QByteArray, reasonText);
        const std::string reason = reasonText.toStdString();
        const TempFolder folder;
        std::string path;
        switch (kind) {
        // A std::string can't hold a null pointer, so this case makes its call directly and
        // returns.
        case NoGame::NullPath:
            expectErrorSimulation(nullptr, reason);
            return;
        case NoGame::EmptyPath:
            break;
        case NoGame::Missing:
            path = folder / "missing.gtbin";
            break;
        case NoGame::Folder:
            path = folder.path();
            break;
        // Reading this device to its end would never finish, so it has to be refused for its kind,
        // not its length.
        case NoGame::EndlessDevice:
            path = "/dev/zero";
            break;
        // An ordinary blocking open for reading waits for a writer, and none ever comes; a loader
        // that did this would hang the test here.
        case NoGame::Fifo:
            path = folder / "pipe";
            QCOMPARE(mkfifo(path.c_str(), 0600), 0);
            break;
        case NoGame::TooBig:
            path = folder.write("big.gtbin", ::validFile());
            // Growing the file fills it with zeros, one byte past the limit, behind a header that
            // is still valid.
            std::filesystem::resize_file(path, gtbin::maxFileSize + 1);
            break;
        case NoGame::Unreadable:
            // Permission bits don't stop root from reading, so the case can't be set up for that
            // user.
            if (geteuid() == 0) {
                QSKIP("root reads every file");
            }
            path = folder.write("locked.gtbin", ::validFile());
            chmod(path.c_str(), 0);
            break;
        }
        expectErrorSimulation(path.c_str(), reason);
    }

    void randomBytesAreRefused() {
        // The fixed seed gives the same bytes on every run, so a failing round can be repeated.
        std::mt19937 random(12345);
        for (int i = 0; i < 20; ++i) {
            // Lengths run from 0 to 1999, which includes files shorter than the header.
            Bytes garbage(static_cast<std::size_t>(random() % 2000));
            for (std::uint8_t &b : garbage) {
                b = static_cast<std::uint8_t>(random());
            }
            // The length test keeps the copy of eight bytes inside the vector. Those bytes hold
            // the magic, the version and the flags; everything after them stays random.
            if (i % 2 == 0 && garbage.size() >= 8) {
                // Half of them pass the magic and version, to reach the deeper checks.
                const Bytes valid = ::validFile();
                std::copy(valid.begin(), valid.begin() + 8, garbage.begin());
            }
            const std::string path = folder_.write("garbage.gtbin", garbage);
            std::ostringstream log;
            gtbin::Simulation sim(path.c_str(), log);
            QVERIFY2(sim.failed() && !log.str().empty(),
                     ("random bytes " + std::to_string(i) + " are refused").c_str());
        }
    }

  private:
    // Shared by the damaged and the random files, which reuse one file name each; noGameAtAll
    // makes a folder of its own for each row.
    TempFolder folder_;
};

QTEST_APPLESS_MAIN(ReaderTest)
#include "reader_test.moc"
