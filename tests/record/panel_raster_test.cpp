// SPDX-License-Identifier: MIT
// The panel's image: LED colours at the LED centres, black between them, and the same pixels
// as the window paints.
#include "frontend/record/panel_raster.h"
#include "frontend/window/panel_widget.h"

#include <QApplication>
#include <QTest>

namespace {

// Covers the colour rule's corners: dark, brightest, beyond 15, and the cap.
Picture knownPicture() {
    Picture picture{};
    for (int i = 0; i < kLedCount; ++i)
        picture[std::size_t(i)] = std::uint8_t((i * 7) % 19);
    picture[0] = 255;
    picture[kLedCount - 1] = 15;
    return picture;
}

QPoint ledCentre(const PanelRaster &raster, int i) {
    return raster.ledRect(i).center();
}

} // namespace

class PanelRasterTest : public QObject {
    Q_OBJECT
  private slots:
    void ledsAndBackground_data() {
        QTest::addColumn<int>("scale");
        QTest::newRow("1x") << 1;
        QTest::newRow("3x") << 3;
    }
    void ledsAndBackground() {
        QFETCH(int, scale);
        const Picture picture = knownPicture();
        PanelRaster raster(scale);
        const QImage image = raster.render(ledColours(picture));
        QCOMPARE(image.size(), QSize(329, 409) * scale);
        for (int i = 0; i < kLedCount; ++i) {
            const QColor expected(ledRed(picture[std::size_t(i)]), 0, 0);
            QCOMPARE(image.pixelColor(ledCentre(raster, i)), expected);
        }
        const QRect first = raster.ledRect(0);
        const QRect right = raster.ledRect(1);
        const QRect below = raster.ledRect(kPanelColumns);
        const QPoint black[] = {
            {0, 0},                                                   // the border
            {first.right() + 1, first.center().y()},                  // between two columns
            {first.center().x(), (first.bottom() + below.top()) / 2}, // between two rows
            {first.left(), first.top()},                              // a corner of the box
            {right.left() - 1, right.top() + 1},
            {image.width() - 1, image.height() - 1},
        };
        for (const QPoint &p : black)
            QVERIFY2(image.pixelColor(p) == QColor(0, 0, 0),
                     qPrintable(QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y())));
    }

    // Runs at the screen's pixel ratio, so that the test at QT_SCALE_FACTOR=3 compares the 3x
    // image with what a high-density screen shows.
    void samePixelsAsTheWindow() {
        PanelWidget widget;
        const Picture picture = knownPicture();
        widget.state().ledRed = ledColours(picture);
        const QImage window = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int scale = qRound(window.devicePixelRatio());
        QCOMPARE(window.devicePixelRatio(), qreal(scale));
        if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
            QCOMPARE(scale, qEnvironmentVariableIntValue("QT_SCALE_FACTOR"));
        const QRect panel = PanelWidget::pixelRect(kBackground);
        const QImage expected = window.copy(QRect(panel.topLeft() * scale, panel.size() * scale));
        const QImage image = renderPanel(ledColours(picture), scale);
        QCOMPARE(image.size(), expected.size());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != expected.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("scale %1: pixel (%2, %3) differs")
                                         .arg(scale)
                                         .arg(x)
                                         .arg(y)));
    }
};

QTEST_MAIN(PanelRasterTest)
#include "panel_raster_test.moc"
