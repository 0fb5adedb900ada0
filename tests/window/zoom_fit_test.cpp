// SPDX-License-Identifier: MIT
// The zoom factors that fit the screen's area for windows, and the zoom a start takes.
#include "frontend/window/zoom_fit.h"

#include <QTest>

class ZoomFitTest : public QObject {
    Q_OBJECT
  private slots:
    void largestFitting_data() {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<int>("largest");
        // The window at 1x: the panel's 577 x 425 with a menu bar of 30 and a frame of 2 x 4
        // and 30 above.
        QTest::newRow("1280 x 1024 with a panel of 40") << QSize(1280, 984) << 2;
        QTest::newRow("1920 x 1080 with a panel of 40") << QSize(1920, 1040) << 2;
        QTest::newRow("2560 x 1440") << QSize(2560, 1400) << 3;
        QTest::newRow("3840 x 2160") << QSize(3840, 2120) << 4;
        // That is 1739 x 1339: the zoom multiplies the panel alone while the frame and menu are
        // added once, and an exact match still counts as fitting.
        QTest::newRow("3x exactly") << QSize(577 * 3 + 8, 425 * 3 + 64) << 3;
        QTest::newRow("one pixel short of 3x in width") << QSize(577 * 3 + 7, 2000) << 2;
        QTest::newRow("one pixel short of 2x in height") << QSize(2000, 425 * 2 + 63) << 1;
        QTest::newRow("smaller than 1x") << QSize(500, 400) << 1;
        QTest::newRow("no screen") << QSize(0, 0) << 1;
    }
    void largestFitting() {
        QFETCH(QSize, available);
        QFETCH(int, largest);
        QCOMPARE(largestFittingZoom(QSize(577, 425), QSize(8, 64), available), largest);
    }

    void startZoom_data() {
        QTest::addColumn<int>("saved");
        QTest::addColumn<int>("largest");
        QTest::addColumn<int>("start");
        QTest::newRow("nothing saved") << 0 << 4 << 1;
        QTest::newRow("saved and fits") << 3 << 4 << 3;
        QTest::newRow("saved, fits exactly") << 2 << 2 << 2;
        QTest::newRow("saved, too large now") << 4 << 2 << 2;
        QTest::newRow("saved, nothing fits") << 3 << 1 << 1;
        // An impossible saved value falls back to 1 and is not cut down to the largest: 9 with 4
        // gives 1, whereas 4 with 2 above gives 2.
        QTest::newRow("saved nonsense, large") << 9 << 4 << 1;
        QTest::newRow("saved nonsense, negative") << -2 << 4 << 1;
    }
    void startZoom() {
        QFETCH(int, saved);
        QFETCH(int, largest);
        QFETCH(int, start);
        // The leading :: is needed, since plain startZoom would name this slot, which takes no
        // arguments.
        QCOMPARE(::startZoom(saved, largest), start);
    }

    // A window grown past an edge moves back just far enough; one inside, or larger than the
    // area, stays.
    void keptOnScreen_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<std::optional<QPoint>>("place");
        const QRect area(0, 30, 1920, 1050);
        QTest::newRow("inside") << QRect(100, 100, 800, 600) << std::optional<QPoint>();
        QTest::newRow("past the right and bottom")
            << QRect(1500, 800, 800, 600) << std::optional(QPoint(1120, 480));
        QTest::newRow("above the top") << QRect(100, 0, 800, 600) << std::optional(QPoint(100, 30));
        QTest::newRow("larger than the area") << QRect(0, 0, 2400, 600) << std::optional<QPoint>();
        QVERIFY(area.contains(QRect(1120, 480, 800, 600)));
    }
    void keptOnScreen() {
        QFETCH(QRect, frame);
        QFETCH(std::optional<QPoint>, place);
        QCOMPARE(::keptOnScreen(frame, QRect(0, 30, 1920, 1050)), place);
    }
};

QTEST_APPLESS_MAIN(ZoomFitTest)
#include "zoom_fit_test.moc"
