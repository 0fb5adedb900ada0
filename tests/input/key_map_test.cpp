// SPDX-License-Identifier: MIT
// The key map as a value: assigning a key moves it, and the key lists' captions follow the map.
#include "frontend/input/key_map.h"
#include "frontend/input/key_names.h"

#include <QTest>

#include <set>

namespace {
// Tests the key map in memory, with no file involved. Assignments are checked from both sides, key
// to input and input to key, first by hand and then over many rounds that keep moving a few keys
// about. Maps altered in the same way are then passed as test data to the caption function, whose
// text must follow them. The names of single keys are checked last.
constexpr std::uint16_t kW = 0x57, kUpArrow = 0x26, kF5 = 0x74;
} // namespace

// Needed for a whole KeyMap to be a column of test data.
Q_DECLARE_METATYPE(KeyMap)

class KeyMapTest : public QObject {
    Q_OBJECT
  private slots:
    void assignMovesATakenKey() {
        KeyMap map = KeyMap::defaults();
        const DeviceInput firstUp = padInput(0, 4), secondUp = padInput(1, 4);
        // The return value is the input that lost the key, so a caller can tell the user about it.
        QCOMPARE(map.assign(firstUp, kUpArrow), std::optional(secondUp));
        QCOMPARE(map.inputFor(kUpArrow), std::optional(firstUp));
        // The losing input is left empty; it does not get the winner's old key in exchange.
        QCOMPARE(map.keyFor(secondUp), kNoKey);
        QCOMPARE(map.inputFor(kW), std::nullopt); // W went with its old input's binding

        // A key the input already has, or a key no input has, moves nothing.
        QCOMPARE(map.assign(firstUp, kUpArrow), std::nullopt);
        // The map takes F5 like any other key. Keeping it reserved is not the map's own rule.
        QCOMPARE(map.assign(secondUp, kF5), std::nullopt);
        QCOMPARE(map.inputFor(kF5), std::optional(secondUp));

        // No key clears the input, and code 0 never finds an input without a key.
        QCOMPARE(map.assign(secondUp, kNoKey), std::nullopt);
        QCOMPARE(map.keyFor(secondUp), kNoKey);
        QCOMPARE(map.inputFor(kNoKey), std::nullopt);
        // After the clearing the second pad's Up is empty and the first pad's has moved, so
        // comparison must see a different map.
        QVERIFY(map != KeyMap::defaults());
    }

    void noKeyIsEverBoundTwice() {
        KeyMap map = KeyMap::defaults();
        // Every input in turn gets keys from a small pool, so that keys move all the time.
        for (int round = 0; round < 200; ++round) {
            const DeviceInput input{std::uint8_t((round * 7) % kDeviceInputCount)};
            // The pool is the nine codes 0x41 to 0x49, A to I: round 0 gives A, round 1 gives F
            // (0x46) and round 2 gives B. Several of them are default keys, so keys are taken from
            // other inputs from early on.
            map.assign(input, std::uint16_t(0x41 + (round * 5) % 9));
            std::set<std::uint16_t> keys;
            for (int i = 0; i < kDeviceInputCount; ++i) {
                const std::uint16_t key = map.keyFor({std::uint8_t(i)});
                // Many inputs may be without a key at once. Their shared kNoKey would look like a
                // double binding if it went into the set.
                if (key == kNoKey)
                    continue;
                QVERIFY2(keys.insert(key).second, qPrintable(QString::number(round)));
                // The reverse look-up must agree after every move, or a key would press an input
                // that no longer has it.
                QCOMPARE(map.inputFor(key), std::optional(DeviceInput{std::uint8_t(i)}));
            }
        }
    }

    void captions_data() {
        QTest::addColumn<KeyMap>("map");
        QTest::addColumn<int>("pad");
        QTest::addColumn<QString>("caption");
        const KeyMap defaults = KeyMap::defaults();
        QTest::newRow("first pad") << defaults << 0 << "W, S, A, D, R, T, F, G, C, V, X, B";
        QTest::newRow("second pad")
            << defaults << 1 << "arrows, home, pgup, end, pgdn, ins, del, backspace, enter";

        KeyMap swapped = defaults;
        // This frees W and leaves the second pad's Up empty, so the next line can hand W over and
        // complete the swap without displacing anything.
        swapped.assign(padInput(0, 4), kUpArrow);
        swapped.assign(padInput(1, 4), kW);
        QTest::newRow("arrows only when all four are") << swapped << 1
                                                       << "W, down, left, right, home, pgup, end, "
                                                          "pgdn, ins, del, backspace, enter";
        KeyMap arrows = KeyMap::defaults();
        // Indexes 4 to 7 are the directions. The keys are read from the untouched defaults,
        // because the map being changed loses them on the second pad as the loop runs.
        for (int k = 4; k < 8; ++k)
            arrows.assign(padInput(0, k), defaults.keyFor(padInput(1, k)));
        // Index 0 had F, which stands seventh in the default caption, so f5 must appear in that
        // same place and not first.
        arrows.assign(padInput(0, 0), kF5);
        QTest::newRow("arrows on the first pad, F5 and a key taken away")
            << arrows << 0 << "arrows, R, T, f5, G, C, V, X, B";
        // Inputs without a key show as a dash, so the others keep their places in the list.
        QTest::newRow("the second pad without its arrows")
            << arrows << 1 << "-, -, -, -, home, pgup, end, pgdn, ins, del, backspace, enter";
    }
    void captions() {
        QFETCH(KeyMap, map);
        QFETCH(int, pad);
        QFETCH(QString, caption);
        QCOMPARE(QString::fromStdString(padKeysCaption(map, pad)), caption);
    }

    void keyNames_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("letter") << 0x51 << "Q";
        QTest::newRow("digit") << 0x39 << "9";
        QTest::newRow("keypad digit") << 0x63 << "num 3";
        QTest::newRow("F24") << 0x87 << "f24";
        QTest::newRow("comma") << 0xBC << "comma";
        // A code with no name of its own still gets a readable caption, made from its hexadecimal
        // value.
        QTest::newRow("no name") << 0xE5 << "key 0xE5";
    }
    void keyNames() {
        QFETCH(int, code);
        QFETCH(QString, name);
        QCOMPARE(QString::fromStdString(keyCaption(std::uint16_t(code))), name);
    }
};

QTEST_APPLESS_MAIN(KeyMapTest)
#include "key_map_test.moc"
