// SPDX-License-Identifier: MIT
// Plays every bundled game through the library found in a folder, the way the front end does,
// and compares a digest of all pictures with the digests the stand-in gives on every platform
// and build: in-process on Linux and Windows (32 and 64 bits), and through the library host.
// Usage: game_pictures_test LIBRARY_FOLDER GAMES_FOLDER in-process|hosted
#include "frontend/picture/picture.h"
#include "frontend/simlink/hosted_binding.h"
#include "frontend/simlink/library_binding.h"
#include <QTest>

#include <cstdint>
#include <iostream>
#include <optional>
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
void pressKeys(SimLibrary &sim, std::uint32_t handle, int tick) {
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

Digest play(SimLibrary &sim, const std::string &path) {
    Digest digest;
    const std::uint32_t handle = sim.init(path.c_str());
    for (int tick = 0; tick < kTicks; ++tick) {
        pressKeys(sim, handle, tick);
        SimTickResult result;
        sim.tick(handle, kMaxStepsPerTick, result);
        for (int i = 0; i < result.pictureCount; ++i)
            digest.add(result.pictures[std::size_t(i)]);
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

class GamePicturesTest : public QObject {
    Q_OBJECT
  public:
    GamePicturesTest(std::string libraryFolder, std::string games, bool hosted)
        : libraryFolder_(std::move(libraryFolder)), games_(std::move(games)), hosted_(hosted) {}

  private slots:
    void initTestCase() {
        binding_.emplace(bindSimLibrary(libraryFolder_));
        QVERIFY2(*binding_, binding_->errorOrEmpty().c_str());
        QCOMPARE(bound().hosted, hosted_);
        QCOMPARE(bound().library->hosted(), hosted_);
    }

    void pictures_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint64>("digest");
        for (const Game &game : kGames)
            QTest::newRow(game.name) << QString::fromLatin1(game.name) << quint64(game.digest);
    }
    void pictures() {
        QFETCH(QString, name);
        QFETCH(quint64, digest);
        const std::string path = games_ + "/" + name.toStdString() + ".gtbin";
        const Digest played = play(*bound().library, path);
        QVERIFY(played.pictures > 100);
        QCOMPARE(hex(played.value), hex(digest));
        // The hosted binding's single calls must give the very same pictures as its ticks.
        if (hosted_) {
            bound().host->setOneCallAtATime(true);
            const Digest single = play(*bound().library, path);
            bound().host->setOneCallAtATime(false);
            QCOMPARE(hex(single.value), hex(digest));
        }
    }

    void cleanupTestCase() { QVERIFY(bound().library->fault() == nullptr); }

  private:
    const BoundLibrary &bound() const { return **binding_; }

    std::string libraryFolder_;
    std::string games_;
    bool hosted_;
    std::optional<LibraryBinding> binding_;
};

int main(int argc, char **argv) {
    if (argc != 4) {
        std::cerr << "usage: game_pictures_test LIBRARY_FOLDER GAMES_FOLDER in-process|hosted\n";
        return 2;
    }
    GamePicturesTest test(argv[1], argv[2], std::string(argv[3]) == "hosted");
    // Qt Test sees the program's name alone: the three arguments are this test's own.
    return QTest::qExec(&test, 1, argv);
}

#include "game_pictures_test.moc"
