// SPDX-License-Identifier: MIT
// Packing a picture into the device frame: which LEDs land in which byte and nibble.
#include "frontend/device/frame.h"

#include <QTest>

#include <vector>

class FrameTest : public QObject {
    Q_OBJECT

  private slots:
    void packsTwoLedsPerByte_data() {
        QTest::addColumn<int>("leftLed");
        QTest::addColumn<int>("leftValue");
        QTest::addColumn<int>("rightValue");
        QTest::addColumn<int>("frameByte");
        QTest::addColumn<int>("expected");

        // 3 << 4 | 10 is 0x3A.
        QTest::newRow("first pair") << 0 << 3 << 10 << 0 << 0x3A;
        // 0x1F keeps its low four bits, 0xF, and 0x10 keeps 0, which gives 0xF0.
        QTest::newRow("high bits dropped, left") << 0 << 0x1F << 0x10 << 0 << 0xF0;
        QTest::newRow("high bits dropped, right") << 0 << 0x20 << 0xFF << 0 << 0x0F;
        // LEDs 24 and 25 share byte 24 / 2 = 12; LED 26 starts the next row in byte 13, with no
        // padding between.
        QTest::newRow("end of row 0") << 24 << 5 << 6 << 12 << 0x56;
        QTest::newRow("start of row 1") << 26 << 7 << 8 << 13 << 0x78;
        QTest::newRow("last pair") << 518 << 15 << 1 << 259 << 0xF1;
    }

    void packsTwoLedsPerByte() {
        QFETCH(int, leftLed);
        QFETCH(int, leftValue);
        QFETCH(int, rightValue);
        QFETCH(int, frameByte);
        QFETCH(int, expected);

        std::vector<std::uint8_t> pixels(kLedCount, 0);
        pixels[leftLed] = static_cast<std::uint8_t>(leftValue);
        pixels[leftLed + 1] = static_cast<std::uint8_t>(rightValue);
        const Frame frame = packFrame(pixels.data());

        for (std::size_t i = 0; i < frame.size(); ++i) {
            QCOMPARE(frame[i], i == static_cast<std::size_t>(frameByte) ? expected : 0);
        }
    }
};

QTEST_GUILESS_MAIN(FrameTest)
#include "frame_test.moc"
