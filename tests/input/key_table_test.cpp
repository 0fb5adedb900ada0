// SPDX-License-Identifier: MIT
// The default key table: every button and pad input reachable from exactly one key, and the
// look-up through the default key map.
#include "frontend/input/key_map.h"
#include "frontend/input/key_table.h"

#include <QTest>

#include <set>

// Compares the default key table with the map built from it. The table is first checked for double
// keys and double inputs, then each row is looked up in both directions, and codes outside the
// table must find nothing. A few fixed rows follow a key code all the way to the group, indicator
// and mask of its input. These are written out as numbers, so a change to the table that stays
// consistent in itself is still noticed.
class KeyTableTest : public QObject {
    Q_OBJECT
  private slots:
    void everyInputHasExactlyOneKey();
    void findsEveryRow();
    void findsNothingForUnusedKeys_data();
    void findsNothingForUnusedKeys();
    void rows_data();
    void rows();
};

void KeyTableTest::everyInputHasExactlyOneKey() {
    // The inputs' own indicators and bits are checked where the table is compiled
    // (deviceInputRowsInPlace()).
    std::set<std::uint16_t> codes;
    std::set<int> inputs;
    for (const KeyTableRow &row : kKeyTable) {
        // insert() reports false for a value already in the set, and the failure then names the
        // key of the second row.
        QVERIFY2(codes.insert(row.virtualKey).second, row.key);
        QVERIFY2(inputs.insert(row.input.index).second, row.key);
    }
    // No input occurred twice, so reaching the full count means that none is missing either.
    QCOMPARE(int(inputs.size()), kDeviceInputCount);
}

void KeyTableTest::findsEveryRow() {
    const KeyMap map = KeyMap::defaults();
    for (const KeyTableRow &row : kKeyTable) {
        QCOMPARE(map.inputFor(row.virtualKey), std::optional(row.input));
        QCOMPARE(map.keyFor(row.input), row.virtualKey);
    }
}

void KeyTableTest::findsNothingForUnusedKeys_data() {
    QTest::addColumn<int>("code");
    QTest::newRow("nothing") << 0;
    QTest::newRow("top-row 0") << 0x30;
    QTest::newRow("top-row 9") << 0x39;
    QTest::newRow("keypad 1") << 0x61;
    // As a code, 'f' is 0x66, which is a keypad digit and not the letter. Letter keys are listed
    // by their capitals, F being 0x46.
    QTest::newRow("lower-case f") << int('f');
    QTest::newRow("letter beside the pad keys (E)") << 0x45;
    QTest::newRow("Escape") << 0x1B;
    QTest::newRow("F1") << 0x70;
    // The key 1 is 0x31. The look-up must compare all 16 bits and neither swap the bytes nor drop
    // the upper one.
    QTest::newRow("code of 1 in the high byte") << 0x3100;
}

void KeyTableTest::findsNothingForUnusedKeys() {
    QFETCH(int, code);
    QCOMPARE(KeyMap::defaults().inputFor(static_cast<std::uint16_t>(code)), std::nullopt);
}

// A few rows whose place in the state fields the rest of the program depends on.
void KeyTableTest::rows_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<InputGroup>("group");
    QTest::addColumn<int>("indicator");
    QTest::addColumn<int>("mask");
    QTest::newRow("1: first device button") << 0x31 << InputGroup::Buttons << 0 << 0x01;
    // Device buttons count their bits upwards: indicator 7 gives 1 << 7, or 0x80.
    QTest::newRow("8: last device button") << 0x38 << InputGroup::Buttons << 7 << 0x80;
    // Pad masks run the other way, from the top bit down. Indicator 0 is 0x8000, and indicator 11
    // is 0x8000 >> 11, or 0x0010.
    QTest::newRow("F: first pad B") << 0x46 << InputGroup::FirstPad << 0 << 0x8000;
    QTest::newRow("B: first pad R") << 0x42 << InputGroup::FirstPad << 11 << 0x0010;
    QTest::newRow("End: second pad B") << 0x23 << InputGroup::SecondPad << 0 << 0x8000;
    QTest::newRow("Enter: second pad R") << 0x0D << InputGroup::SecondPad << 11 << 0x0010;
}

void KeyTableTest::rows() {
    QFETCH(int, code);
    QFETCH(InputGroup, group);
    QFETCH(int, indicator);
    QFETCH(int, mask);
    const std::optional<DeviceInput> input =
        KeyMap::defaults().inputFor(static_cast<std::uint16_t>(code));
    // Stops the test before an empty result is dereferenced below.
    QVERIFY(input);
    const DeviceInputInfo &info = inputInfo(*input);
    QCOMPARE(info.group, group);
    // Converted because the columns are int and QCOMPARE wants the same type on both sides.
    QCOMPARE(int(info.indicator), indicator);
    QCOMPARE(int(info.mask), mask);
}

QTEST_APPLESS_MAIN(KeyTableTest)
#include "key_table_test.moc"
