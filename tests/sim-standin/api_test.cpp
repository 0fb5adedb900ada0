// SPDX-License-Identifier: MIT
// The seven C functions as the front end calls them: handles, harmless calls on handles that
// are not live, independent simulations, determinism, the info text and the exported names.
#include "simapi/glowtile_sim.h"
#include "standins/sim-standin/core/error_picture.h"
#include "standins/sim-standin/core/gtbin_writer.h"
#include "tests/sim-standin/exported_names.h"
#include "tests/sim-standin/program_fixture.h"
#include "tests/support/temp_folder.h"

#include <QTest>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using Picture = std::array<std::uint8_t, GLOWTILE_PICTURE_SIZE>;

const std::string games = GAMES_DIR;

std::string info() {
    std::array<char, GLOWTILE_INFO_SIZE> buffer{};
    GlowTileSimInfo(buffer.data(), static_cast<std::int32_t>(buffer.size()));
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

// Every call on a handle that is not live is harmless and does nothing.
void expectInert(std::uint32_t handle) {
    Picture picture;
    picture.fill(0xAA);
    QCOMPARE(GlowTileSimStep(handle), 20);
    QCOMPARE(GlowTileSimGetPicture(handle, picture.data()), 0);
    QVERIFY2(picture[0] == 0xAA && picture[519] == 0xAA, "buffer left untouched");
    QCOMPARE(GlowTileSimSetKeyState(handle, 0xff), 0);
    QCOMPARE(GlowTileSimSetSnesKeyState(handle, 0, 0xfff0), 0);
    QCOMPARE(GlowTileSimExit(handle), 0);
}

Picture stepAndTake(std::uint32_t handle) {
    Picture picture{};
    GlowTileSimStep(handle);
    if (GlowTileSimGetPicture(handle, picture.data()) == 0) {
        picture.fill(0xEE);
    }
    return picture;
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

} // namespace

class ApiTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs first: nothing has been loaded yet.
    void info() {
        std::array<char, GLOWTILE_INFO_SIZE> buffer{};
        QCOMPARE(GlowTileSimInfo(buffer.data(), static_cast<std::int32_t>(buffer.size())), 0);
        const std::string text = buffer.data();
        const auto lines = std::count(text.begin(), text.end(), '\n') + 1;
        QVERIFY2(lines == 4 && text.back() != '\n',
                 ("info has four lines before any load: " + text).c_str());
        QCOMPARE(lastGameLines(), std::string("none"));
        QVERIFY2(text.find("stand-in") != std::string::npos &&
                     text.find("version 1.0.0") != std::string::npos &&
                     text.find("gtbin format 1") != std::string::npos,
                 ("info names the stand-in, its version and the format version: " + text).c_str());

        std::array<char, 8> small;
        small.fill('#');
        GlowTileSimInfo(small.data(), 5);
        QVERIFY2(std::memcmp(small.data(), text.data(), 4) == 0 && small[4] == '\0' &&
                     small[5] == '#',
                 "a short buffer gets a cut, terminated text and nothing past its size");
        GlowTileSimInfo(small.data(), 1);
        QVERIFY2(small[0] == '\0', "a one-byte buffer gets the terminator only");
        small[0] = '#';
        GlowTileSimInfo(small.data(), 0);
        GlowTileSimInfo(small.data(), -5);
        GlowTileSimInfo(nullptr, 100);
        QVERIFY2(small[0] == '#', "size 0, a negative size and a null buffer write nothing");
    }

    void callsOnHandlesThatAreNotLive_data() {
        QTest::addColumn<std::uint32_t>("handle");
        QTest::newRow("handle 0") << std::uint32_t{0};
        QTest::newRow("an unknown handle") << std::uint32_t{0x7fffffff};
    }
    void callsOnHandlesThatAreNotLive() {
        QFETCH(std::uint32_t, handle);
        expectInert(handle);
    }

    void handles() {
        const std::string keys = games + "/keys.gtbin";
        std::set<std::uint32_t> seen;
        std::uint32_t last = 0;
        for (int i = 0; i < 5; ++i) {
            const std::uint32_t h = GlowTileSimInit(i % 2 == 0 ? keys.c_str() : "/no/such/game");
            QVERIFY2(h != 0 && h > last && seen.insert(h).second,
                     "Init gives a new handle, never 0, also for a file that fails to load");
            last = h;
            GlowTileSimExit(h);
            expectInert(h);
            if (QTest::currentTestFailed()) {
                return;
            }
        }
        const std::uint32_t h = GlowTileSimInit(keys.c_str());
        QCOMPARE(GlowTileSimGetPicture(h, nullptr), 0); // a null picture buffer is refused
        GlowTileSimExit(h);
        GlowTileSimExit(h);
    }

    void errorSimulation() {
        const std::uint32_t h = GlowTileSimInit("/no/such/game.gtbin");
        Picture picture{};
        QVERIFY2(GlowTileSimGetPicture(h, picture.data()) != 0 &&
                     std::equal(picture.begin(), picture.end(), gtbin::errorPicture().begin()),
                 "a file that fails to load shows the error picture");
        QCOMPARE(GlowTileSimGetPicture(h, picture.data()), 0); // the error picture comes once
        QCOMPARE(GlowTileSimStep(h), 1000);
        GlowTileSimExit(h);
    }

    // The info text tells the last game's result, so that a desktop user can read why the
    // error picture shows; a fault while running counts as well as a file that could not load.
    void lastGameInInfo_data() {
        QTest::addColumn<QByteArray>("game");
        QTest::addColumn<QByteArray>("expected"); // "GAME" stands for the game's path
        const std::string longName = "/no/such/" + std::string(900, 'x') + "/tail.gtbin";
        QTest::newRow("loaded") << QByteArray("KEYS") << QByteArray("GAME\nloaded");
        QTest::newRow("not loaded") << QByteArray("/no/such/game.gtbin")
                                    << QByteArray("GAME\nnot loaded: cannot open: no such file");
        QTest::newRow("loaded, faults later") << QByteArray("FAULTS") << QByteArray("GAME\nloaded");
        QTest::newRow("a long name keeps its end")
            << QByteArray::fromStdString(longName)
            << QByteArray::fromStdString("..." + longName.substr(longName.size() - 300) +
                                         "\nnot loaded: cannot open: no such file");
    }
    void lastGameInInfo() {
        QFETCH(QByteArray, game);
        QFETCH(QByteArray, expected);
        const TempFolder folder;
        const std::string faulting = folder.write(
            "faults.gtbin",
            gtbin::encodeGtbin(programFrom("mov r2, 1\nmov r3, 0\ndiv r1, r2, r3\nwait 0")));
        std::string path = game.toStdString();
        if (path == "KEYS") {
            path = games + "/keys.gtbin";
        } else if (path == "FAULTS") {
            path = faulting;
        }
        std::string want = expected.toStdString();
        if (want.starts_with("GAME")) {
            want.replace(0, 4, path);
        }
        const std::uint32_t h = GlowTileSimInit(path.c_str());
        QCOMPARE(lastGameLines(), want);
        GlowTileSimExit(h);
    }

    void aFaultReplacesTheLoadsResult() {
        const TempFolder folder;
        const std::string faulting = folder.write(
            "faults.gtbin",
            gtbin::encodeGtbin(programFrom("mov r2, 1\nmov r3, 0\ndiv r1, r2, r3\nwait 0")));
        const std::string stopped = faulting + "\nstopped: division by zero at instruction 2";
        const std::uint32_t h = GlowTileSimInit(faulting.c_str());
        GlowTileSimStep(h);
        QCOMPARE(lastGameLines(), stopped);
        GlowTileSimStep(h);
        GlowTileSimExit(h);
        QCOMPARE(lastGameLines(), stopped); // the result outlasts the simulation
    }

    void independence() {
        const std::string keys = games + "/keys.gtbin";
        const std::uint32_t a = GlowTileSimInit(keys.c_str());
        const std::uint32_t b = GlowTileSimInit(keys.c_str());
        GlowTileSimSetKeyState(a, 0x01);
        GlowTileSimSetSnesKeyState(b, 1, 0x8000);
        const Picture pa = stepAndTake(a);
        const Picture pb = stepAndTake(b);
        constexpr std::size_t button1 = 3 * 26 + 2;
        constexpr std::size_t pad1B = 15 * 26 + 3;
        QVERIFY2(pa[button1] == 15 && pa[pad1B] == 0, "the first simulation sees its own keys");
        QVERIFY2(pb[button1] == 0 && pb[pad1B] == 15, "the second simulation sees its own pad");
        GlowTileSimExit(a);
        QCOMPARE(stepAndTake(b)[pad1B], 15); // ending one simulation leaves the other running
        GlowTileSimExit(b);
    }

    void determinism_data() {
        QTest::addColumn<QByteArray>("name");
        for (const char *name : {"snake", "pong", "demo"}) {
            QTest::newRow(name) << QByteArray(name);
        }
    }
    void determinism() {
        QFETCH(QByteArray, name);
        const std::string game = games + "/" + name.toStdString() + ".gtbin";
        const std::vector<std::uint8_t> first = record(game);
        QVERIFY2(first.size() > 1500 * GLOWTILE_PICTURE_SIZE / 2, "the game shows pictures");
        QVERIFY2(first == record(game), "the same file and keys give the same pictures");
    }

    void exportedNames() {
#ifdef _WIN32
        QSKIP("windows_dll_test reads the DLL's export table");
#endif
        const std::string command = std::string("nm -D --defined-only ") + LIBRARY_FILE;
        FILE *pipe = popen(command.c_str(), "r");
        QVERIFY2(pipe != nullptr, "nm runs");
        std::set<std::string> names;
        std::array<char, 512> line;
        while (std::fgets(line.data(), static_cast<int>(line.size()), pipe) != nullptr) {
            std::string text = line.data();
            text.erase(text.find_last_not_of("\r\n") + 1);
            const auto space = text.find_last_of(' ');
            names.insert(text.substr(space + 1));
        }
        pclose(pipe);
        QVERIFY2(names == kExportedFunctions,
                 ("the library exports the seven functions only: " + inOneLine(names)).c_str());
    }
};

QTEST_APPLESS_MAIN(ApiTest)
#include "api_test.moc"
