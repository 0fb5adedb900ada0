// SPDX-License-Identifier: MIT
// The icon theme's PNG files are the icon the window draws, at each installed size.
#include "window/app_icon.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cstdlib>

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
        const QImage committed = QImage(file).convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!committed.isNull(), qPrintable(file));
        QCOMPARE(committed.size(), QSize(size, size));

        QImage drawn(size, size, QImage::Format_ARGB32);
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
};

QTEST_MAIN(AppIconTest)
#include "app_icon_test.moc"
