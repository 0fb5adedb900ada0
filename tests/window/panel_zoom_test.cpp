// SPDX-License-Identifier: MIT
// The panel drawn larger: the same picture at every zoom, and the window growing with it.
#include "tests/support/simulator_fixture.h"

#include <QImage>
#include <QLayout>
#include <QTest>

// Grabs the same panel as an image at zoom 1 and again at a larger zoom, then compares chosen
// points of the two. One state is set before both grabs, so a difference can only come from the
// zoom. A second test goes through a whole simulator window and checks that its central widget
// follows the zoom up and back down.
class PanelZoomTest : public QObject {
    Q_OBJECT
  private slots:
    void zoomedPanelIsThePanelScaledUp_data() {
        QTest::addColumn<int>("zoom");
        QTest::newRow("2x") << 2;
        QTest::newRow("3x") << 3;
        QTest::newRow("4x") << 4;
    }
    void zoomedPanelIsThePanelScaledUp() {
        QFETCH(int, zoom);
        PanelWidget panel;
        // Neighbouring LEDs get different levels (LED 17 gets level 1), so a picture shifted by
        // one LED would not match.
        for (int i = 0; i < kLedCount; ++i)
            panel.state().ledRed[std::size_t(i)] = ledRed(std::uint8_t(i % 16));
        panel.state().indicatorShown[0][0] = true;
        panel.state().keyPressedBorder[2] = true;
        const QImage plain = panel.grab().toImage();
        panel.setZoom(zoom);
        const QImage zoomed = panel.grab().toImage();
        QCOMPARE(zoomed.size(), plain.size() * zoom);

        // Boxes are in widget coordinates but grabs are in device pixels, hence the ratio. At 3x,
        // plain pixel (10, 20) becomes the block from (30, 60) to (32, 62), whose two opposite
        // corners are compared.
        const qreal ratio = panel.devicePixelRatioF();
        auto sameAt = [&](const Box &box) {
            const QPoint at = PanelWidget::pixelRect(box).center() * ratio;
            return zoomed.pixelColor(at * zoom) == plain.pixelColor(at) &&
                   zoomed.pixelColor(at * zoom + QPoint(zoom - 1, zoom - 1)) ==
                       plain.pixelColor(at);
        };
        for (int i = 0; i < kLedCount; ++i)
            QVERIFY2(sameAt(ledBox(i)), qPrintable(QString::number(i)));
        QVERIFY(sameAt(padIndicatorBox(0, 0)));
        QVERIFY(sameAt(padKeyBox(1, 11)));
        QVERIFY(sameAt(kBackground));

        // A changed element is repainted where it now lies.
        QCOMPARE(panel.toWidget(QRect(16, 16, 11, 13)),
                 QRegion(16 * zoom, 16 * zoom, 11 * zoom, 13 * zoom));
    }

    void theWindowGrowsWithTheZoomAndShrinksBack() {
        SimulatorFixture f;
        Simulator &w = f.started();
        w.panelWidget()->setZoom(3);
        // Runs the pending layout now; otherwise the size below could still be the old one.
        w.layout()->activate();
        QCOMPARE(w.centralWidget()->size(), QSize(577 * 3, 425 * 3));
        w.panelWidget()->setZoom(1);
        w.layout()->activate();
        QCOMPARE(w.centralWidget()->size(), QSize(577, 425));
    }
};

QTEST_MAIN(PanelZoomTest)
#include "panel_zoom_test.moc"
