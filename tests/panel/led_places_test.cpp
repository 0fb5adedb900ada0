// SPDX-License-Identifier: MIT
// The LEDs' places in the panel's image: inside it at every pixel ratio, in the layout's grid,
// never overlapping, and on whole multiples of the pitch where the ratio allows it.
#include "frontend/panel/figure_painting.h"
#include "frontend/panel/layout.h"
#include "frontend/panel/led_places.h"
#include "frontend/panel/led_stamps.h"

#include <QTest>

class LedPlacesTest : public QObject {
    Q_OBJECT
  private slots:
    void insideTheImageInTheGrid_data() {
        QTest::addColumn<qreal>("ratio");
        for (qreal ratio : {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0, 4.5, 8.0})
            QTest::addRow("%g", ratio) << ratio;
    }
    void insideTheImageInTheGrid() {
        QFETCH(qreal, ratio);
        const QRect image(QPoint(0, 0), pixelRect(kBackground).size() * ratio);
        const QSize stamp = LedStamps::forPanel(ratio).size();
        for (int i = 0; i < kLedCount; ++i) {
            const QRect led(ledStampAt(i, ratio), stamp);
            QVERIFY2(image.contains(led), qPrintable(QStringLiteral("LED %1").arg(i)));
            const int column = i % kPanelColumns;
            const int row = i / kPanelColumns;
            if (column > 0)
                QCOMPARE_GE(led.left(), ledStampAt(i - 1, ratio).x() + stamp.width());
            else if (row > 0)
                QCOMPARE_GE(led.top(), ledStampAt(i - kPanelColumns, ratio).y() + stamp.height());
            if (column > 0)
                QCOMPARE(led.top(), ledStampAt(i - column, ratio).y()); // a row is level
        }
    }

    // At a whole ratio each LED is exactly a pitch from the last, so that the full-screen view,
    // which chooses such ratios, spaces every LED alike.
    void wholeRatiosKeepTheLayoutsPitch() {
        for (int ratio : {1, 2, 3}) {
            const QRect box0 = pixelRect(ledBox(0));
            const QRect panel = pixelRect(kBackground);
            QCOMPARE(ledStampAt(0, ratio), (box0.topLeft() - panel.topLeft()) * ratio);
            const QPoint pitch(pixelRect(ledBox(1)).left() - box0.left(),
                               pixelRect(ledBox(kPanelColumns)).top() - box0.top());
            for (int i : {1, 25, 26, 27, 519})
                QCOMPARE(ledStampAt(i, ratio) - ledStampAt(0, ratio),
                         QPoint(pitch.x() * (i % kPanelColumns), pitch.y() * (i / kPanelColumns)) *
                             ratio);
        }
    }
};

QTEST_MAIN(LedPlacesTest)
#include "led_places_test.moc"
