// SPDX-License-Identifier: MIT
// The keys game, loaded from the build's games folder through the C functions: for each key
// state the picture must light exactly the documented LEDs.
#include "simapi/glowtile_sim.h"
#include "tests/support/case_rows.h"

#include <QTest>

#include <array>
#include <string>
#include <vector>

namespace {

// The picture is stored row by row, so the LED at (x, y) has the index y * 26 + x.
constexpr int width = 26;
constexpr int buttonRow = 3;
constexpr std::array<int, 2> padRows = {9, 15};
constexpr std::uint8_t lit = 15;
constexpr std::uint8_t guide = 3;

// Button bit 0 is at column 2 and bit 7 at column 23, with two free columns between neighbours.
int buttonColumn(int bit) {
    return 2 + 3 * bit;
}

// Bit 15 leftmost, in groups of four with one free column between groups.
int padColumn(int bit) {
    // k counts from the left and k / 4 adds the gaps passed so far. Bit 11 (0x0800, Up) gives k =
    // 4 and column 3 + 4 + 1 = 8; bit 0 gives k = 15 and column 21.
    const int k = 15 - bit;
    return 3 + k + k / 4;
}

struct KeyState {
    const char *name;
    std::uint8_t keys;
    std::uint16_t pad0;
    std::uint16_t pad1;
};

// The rows run in this order on one simulation, so each also checks that the lights of the row
// before go out. The last row repeats the first for that reason.
constexpr std::array cases = std::to_array<KeyState>({
    {"nothing held", 0, 0, 0},
    {"button 1", 0x01, 0, 0},
    {"button 8", 0x80, 0, 0},
    {"all buttons", 0xff, 0, 0},
    {"first pad Up", 0, 0x0800, 0},
    {"first pad B and R", 0, 0x8010, 0},
    {"second pad A", 0, 0, 0x0080},
    {"second pad every bit", 0, 0, 0xffff},
    {"buttons 1 and 3, first pad B, second pad Right", 0x05, 0x8000, 0x0100},
    {"everything released again", 0, 0, 0},
});

std::array<std::uint8_t, GLOWTILE_PICTURE_SIZE> expectedPicture(const KeyState &state) {
    std::array<std::uint8_t, GLOWTILE_PICTURE_SIZE> p{};
    const auto set = [&](int x, int y, std::uint8_t level) {
        p[static_cast<std::size_t>(y * width + x)] = level;
    };
    // The guide LED below each key is lit whether or not the key is held; only the LED above it
    // follows the bit.
    for (int bit = 0; bit < 8; ++bit) {
        set(buttonColumn(bit), buttonRow + 1, guide);
        set(buttonColumn(bit), buttonRow, (state.keys >> bit & 1) != 0 ? lit : 0);
    }
    const std::array<std::uint16_t, 2> pads = {state.pad0, state.pad1};
    for (std::size_t pad = 0; pad < 2; ++pad) {
        for (int bit = 0; bit < 16; ++bit) {
            set(padColumn(bit), padRows[pad] + 1, guide);
            set(padColumn(bit), padRows[pad], (pads[pad] >> bit & 1) != 0 ? lit : 0);
        }
    }
    return p;
}

// Lists the differing LEDs as (x,y)=got not wanted. Index 80 is x = 80 % 26 = 2 and y = 80 / 26 =
// 3, so a dark LED for button 1 reads " (2,3)=0 not 15".
std::string describeDifference(const std::array<std::uint8_t, GLOWTILE_PICTURE_SIZE> &got,
                               const std::array<std::uint8_t, GLOWTILE_PICTURE_SIZE> &want) {
    std::string text;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i] != want[i]) {
            text += " (" + std::to_string(i % width) + "," + std::to_string(i / width) +
                    ")=" + std::to_string(got[i]) + " not " + std::to_string(want[i]);
        }
    }
    return text;
}

} // namespace

class KeysGameTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        const std::string game = std::string(GAMES_DIR) + "/keys.gtbin";
        // One handle serves all rows and is released in cleanupTestCase(), so the game keeps its
        // state from row to row.
        handle_ = GlowTileSimInit(game.c_str());
    }
    void cleanupTestCase() { GlowTileSimExit(handle_); }

    void lightsTheHeldKeys_data() { addCaseRows(cases); }
    void lightsTheHeldKeys() {
        const KeyState &state = currentCase(cases);
        GlowTileSimSetKeyState(handle_, state.keys);
        GlowTileSimSetSnesKeyState(handle_, 0, state.pad0);
        GlowTileSimSetSnesKeyState(handle_, 1, state.pad1);
        // There are only pads 0 and 1. Every bit is set for pad 2, so if it reached either of them
        // the picture would show extra lights and the comparison below would fail.
        GlowTileSimSetSnesKeyState(handle_, 2, 0xffff);
        QCOMPARE(GlowTileSimStep(handle_), 20); // a frame every 20 ms
        std::array<std::uint8_t, GLOWTILE_PICTURE_SIZE> picture{};
        QVERIFY2(GlowTileSimGetPicture(handle_, picture.data()) != 0, "a picture each step");
        const auto want = expectedPicture(state);
        QVERIFY2(picture == want, describeDifference(picture, want).c_str());
    }

  private:
    std::uint32_t handle_ = 0;
};

QTEST_APPLESS_MAIN(KeysGameTest)
#include "keys_game_test.moc"
