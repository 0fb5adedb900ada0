// SPDX-License-Identifier: MIT
// The icon theme's PNG files are the icon the window draws, at each installed size, and the
// Windows program's icon file holds those PNGs.
#include "frontend/window/app_icon.h"

#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cstdlib>

// Checks the icon files under ICON_DIR in two steps. The first test paints the icon afresh at each
// size and compares it with the PNG of that size, channel by channel, within a small tolerance.
// The second walks the directory inside the .ico file and demands that each entry's image be, byte
// for byte, the PNG of the same size. The .ico is thus tied to the drawing only through the PNGs,
// and both tests must pass for that to hold.
class AppIconTest : public QObject {
    Q_OBJECT
  private slots:
    void pngMatchesDrawing_data() {
        QTest::addColumn<int>("size");
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QTest::addRow("%d", size) << size;
    }
    void pngMatchesDrawing() {
        QFETCH(int, size);
        const QString file = QStringLiteral(ICON_DIR "/%1/org.glowtile.Simulator.png").arg(size);
        // A file that is missing or unreadable gives a null image, which stays null through the
        // conversion, so the next check reports the path.
        const QImage committed = QImage(file).convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!committed.isNull(), qPrintable(file));
        QCOMPARE(committed.size(), QSize(size, size));

        QImage drawn(size, size, QImage::Format_ARGB32);
        // A new QImage holds uninitialised pixels, and alpha is compared too, so whatever the
        // drawing leaves uncovered must start out transparent.
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        paintAppIcon(painter, QRectF(0, 0, size, size));
        painter.end();

        // Antialiasing may differ by a shade between Qt versions; a changed drawing differs
        // by far more.
        int worst = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QRgb a = committed.pixel(x, y), b = drawn.pixel(x, y);
                worst =
                    std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        }
        QVERIFY2(worst <= 24, qPrintable(QStringLiteral("differs by %1; rewrite the icons with "
                                                        "render_icons")
                                             .arg(worst)));
    }

    void icoHoldsThePngs() {
        QFile file(QStringLiteral(ICON_DIR "/org.glowtile.Simulator.ico"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray ico = file.readAll();
        QDataStream in(ico);
        // Icon files store their numbers low byte first, while QDataStream reads high byte first
        // unless told otherwise.
        in.setByteOrder(QDataStream::LittleEndian);
        quint16 reserved = 1, type = 0, count = 0;
        in >> reserved >> type >> count;
        QCOMPARE(reserved, quint16(0));
        QCOMPARE(type, quint16(1));
        QList<int> sides;
        for (int i = 0; i < count; ++i) {
            quint8 width = 0, height = 0, colours = 0, zero = 0;
            quint16 planes = 0, bits = 0;
            quint32 length = 0, offset = 0;
            in >> width >> height >> colours >> zero >> planes >> bits >> length >> offset;
            // One byte cannot hold 256, so the format writes that side as 0. A 48 px entry has 48
            // in both bytes, a 256 px entry 0 in both.
            const int side = width == 0 ? 256 : width;
            QCOMPARE(int(height), side == 256 ? 0 : side);
            QFile png(QStringLiteral(ICON_DIR "/%1/org.glowtile.Simulator.png").arg(side));
            QVERIFY2(png.open(QIODevice::ReadOnly), qPrintable(png.fileName()));
            QVERIFY2(ico.mid(offset, length) == png.readAll(),
                     qPrintable(QStringLiteral("the %1 px image differs; rewrite the icons with "
                                               "render_icons")
                                    .arg(side)));
            sides.append(side);
        }
        // The sizes Explorer and the taskbar pick from at 100% to 200%.
        QCOMPARE(sides, (QList<int>{16, 24, 32, 48, 64, 256}));
    }
};

QTEST_MAIN(AppIconTest)
#include "app_icon_test.moc"
