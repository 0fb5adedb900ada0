// SPDX-License-Identifier: MIT
// Capture names with the game's name in them, and the default folder for captures.
#include "frontend/record/capture_name.h"

#include <QTest>
#include <QTimeZone>

// Feeds paths, times and folders to the naming functions and compares the text that comes back. A
// game's name is the last part of its path without the extension, where a run of unusable
// characters becomes one hyphen; captureStem() puts that name before the date, the time and the
// milliseconds. A path that leaves nothing usable gives "glowtile", so that the stem does not
// start with a bare hyphen. Only strings are compared, so no application object is needed.
class CaptureNameTest : public QObject {
    Q_OBJECT
  private slots:
    void gameNames_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("a game") << "/home/me/games/pong.gtbin"
                                << "pong";
        QTest::newRow("dots inside stay") << "/g/snake.v2.gtbin"
                                          << "snake.v2";
        // The two spaces become one hyphen, and "!?" leaves none at the end.
        QTest::newRow("spaces and odd characters") << "/g/My  Game!?.gtbin"
                                                   << "My-Game";
        QTest::newRow("a Windows path") << "C:\\games\\demo.gtbin"
                                        << "demo";
        QTest::newRow("letters beyond ASCII") << "/g/Spiel für zwei.gtbin"
                                              << "Spiel-für-zwei";
        QTest::newRow("no hidden file") << "/g/.hidden.gtbin"
                                        << "hidden";
        // Only the last dot starts the extension; the dot before it would end the name, so it is
        // cut off.
        QTest::newRow("no dot at the end") << "/g/ends with dot..gtbin"
                                           << "ends-with-dot";
        QTest::newRow("control characters") << "/g/a\tb\nc.gtbin"
                                            << "a-b-c";
        QTest::newRow("nothing left") << "/g/###.gtbin"
                                      << "glowtile";
        QTest::newRow("no game") << ""
                                 << "glowtile";
        // A hundred letters are cut to 64.
        QTest::newRow("very long")
            << "/g/" + QString(100, QLatin1Char('x')) + ".gtbin" << QString(64, QLatin1Char('x'));
    }
    void gameNames() {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(captureGameName(path), name);
    }

    void stemHasTheGameAndTheTime() {
        const QDateTime when(QDate(2026, 12, 24), QTime(10, 15, 2, 123), Qt::UTC);
        QCOMPARE(captureStem(QStringLiteral("/g/pong.gtbin"), when),
                 QStringLiteral("pong-20261224-101502-123"));
        // Without its 123 ms the time is a whole second, which still gets three digits.
        QCOMPARE(captureStem(QString(), when.addMSecs(-123)),
                 QStringLiteral("glowtile-20261224-101502-000"));
    }

    void defaultFolder() {
        QCOMPARE(
            defaultCaptureFolder(QStringLiteral("/home/me/Pictures"), QStringLiteral("/home/me")),
            QStringLiteral("/home/me/Pictures/GLOWtile Simulator"));
        // A desktop that names no pictures folder: the home folder.
        QCOMPARE(defaultCaptureFolder(QString(), QStringLiteral("/home/me")),
                 QStringLiteral("/home/me/GLOWtile Simulator"));
    }
};

QTEST_APPLESS_MAIN(CaptureNameTest)
#include "capture_name_test.moc"
