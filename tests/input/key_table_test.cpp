// SPDX-License-Identifier: MIT
// The key table: every button and pad input reachable from exactly one key, and the look-up.
#include "input/key_table.h"

#include <QTest>

#include <map>
#include <set>
#include <utility>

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
    std::set<std::uint16_t> codes;
    std::set<std::pair<KeyTarget, int>> indicators;
    std::map<KeyTarget, unsigned> masks;
    for (const KeyBinding &binding : kKeyTable) {
        QVERIFY2(codes.insert(binding.virtualKey).second, binding.key);
        QVERIFY2(indicators.insert({binding.target, binding.indicator}).second, binding.key);
        QVERIFY2((masks[binding.target] & binding.mask) == 0, binding.key);
        masks[binding.target] |= binding.mask;
    }
    // Indicators are distinct, so these counts mean 0..7 and 0..11 with no gaps.
    QCOMPARE(masks[KeyTarget::Buttons], 0xFFu);
    QCOMPARE(masks[KeyTarget::FirstPad], 0xFFF0u);
    QCOMPARE(masks[KeyTarget::SecondPad], 0xFFF0u);
    for (const auto &[target, indicator] : indicators)
        QVERIFY(indicator < (target == KeyTarget::Buttons ? 8 : 12));
}

void KeyTableTest::findsEveryRow() {
    for (const KeyBinding &binding : kKeyTable)
        QCOMPARE(findKeyBinding(binding.virtualKey), &binding);
}

void KeyTableTest::findsNothingForUnusedKeys_data() {
    QTest::addColumn<int>("code");
    QTest::newRow("nothing") << 0;
    QTest::newRow("top-row 0") << 0x30;
    QTest::newRow("top-row 9") << 0x39;
    QTest::newRow("keypad 1") << 0x61;
    QTest::newRow("lower-case f") << int('f');
    QTest::newRow("letter beside the pad keys (E)") << 0x45;
    QTest::newRow("Escape") << 0x1B;
    QTest::newRow("F1") << 0x70;
    QTest::newRow("code of 1 in the high byte") << 0x3100;
}

void KeyTableTest::findsNothingForUnusedKeys() {
    QFETCH(int, code);
    QCOMPARE(findKeyBinding(static_cast<std::uint16_t>(code)), nullptr);
}

// A few rows whose place in the state fields the rest of the program depends on.
void KeyTableTest::rows_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<KeyTarget>("target");
    QTest::addColumn<int>("indicator");
    QTest::addColumn<int>("mask");
    QTest::newRow("1: first device button") << 0x31 << KeyTarget::Buttons << 0 << 0x01;
    QTest::newRow("8: last device button") << 0x38 << KeyTarget::Buttons << 7 << 0x80;
    QTest::newRow("F: first pad B") << 0x46 << KeyTarget::FirstPad << 0 << 0x8000;
    QTest::newRow("B: first pad R") << 0x42 << KeyTarget::FirstPad << 11 << 0x0010;
    QTest::newRow("End: second pad B") << 0x23 << KeyTarget::SecondPad << 0 << 0x8000;
    QTest::newRow("Enter: second pad R") << 0x0D << KeyTarget::SecondPad << 11 << 0x0010;
}

void KeyTableTest::rows() {
    QFETCH(int, code);
    QFETCH(KeyTarget, target);
    QFETCH(int, indicator);
    QFETCH(int, mask);
    const KeyBinding *binding = findKeyBinding(static_cast<std::uint16_t>(code));
    QVERIFY(binding);
    QCOMPARE(binding->target, target);
    QCOMPARE(int(binding->indicator), indicator);
    QCOMPARE(int(binding->mask), mask);
}

QTEST_APPLESS_MAIN(KeyTableTest)
#include "key_table_test.moc"
