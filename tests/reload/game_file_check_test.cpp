// SPDX-License-Identifier: MIT
// The size and magic check that tells a game file caught mid-write.
#include "frontend/reload/game_file_check.h"
#include "tests/reload/game_bytes.h"

#include <QTest>

namespace {
bool complete(const QByteArray &bytes) {
    const auto head =
        std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                  std::min<std::size_t>(std::size_t(bytes.size()), kGameFileHeadSize));
    return looksComplete(head, std::uint64_t(bytes.size()));
}
} // namespace

class GameFileCheckTest : public QObject {
    Q_OBJECT
  private slots:
    void everyCutOfAGameIsIncomplete() {
        const QByteArray game = gameBytes(3, 5);
        for (qsizetype length = 0; length < game.size(); ++length)
            QVERIFY2(!complete(game.left(length)), qPrintable(QString::number(length)));
        QVERIFY(complete(game));
    }

    void cases_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("complete");
        QTest::newRow("no data section") << gameBytes(1, 0) << true;
        // What follows the data is for the library to refuse; the file is not still being written.
        QTest::newRow("longer than its header says") << gameBytes(1, 0) + "xyz" << true;
        QTest::newRow("another format") << QByteArray("hello") << true;
        QTest::newRow("one byte of another format") << QByteArray("x") << true;
        QTest::newRow("differs from the magic") << QByteArray("GTBX") + QByteArray(40, 0) << true;
        // A header the library would refuse anyway cannot say how long the file should be.
        QTest::newRow("no instructions") << gameBytes(0, 4) << true;
        QTest::newRow("too many instructions") << gameBytes(16385, 0).left(64) << true;
        QTest::newRow("too much data") << gameBytes(1, 65537).left(64) << true;
        QTest::newRow("largest game, cut") << gameBytes(16384, 65536).chopped(1) << false;
        QTest::newRow("largest game") << gameBytes(16384, 65536) << true;
    }
    void cases() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, complete);
        QCOMPARE(::complete(bytes), complete);
    }
};

QTEST_GUILESS_MAIN(GameFileCheckTest)
#include "game_file_check_test.moc"
