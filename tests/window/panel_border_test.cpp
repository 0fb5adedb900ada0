// SPDX-License-Identifier: MIT
// The frame around a held button's label keeps all four edges at the screen's scale factor;
// CTest runs this at 1, 1.25, 1.5 and 2 (QT_SCALE_FACTOR).
#include "frontend/panel/layout.h"
#include "frontend/window/panel_widget.h"

#include <QImage>
#include <QTest>

#include <cmath>

namespace {

// Whether a line of the text colour runs along most of one edge: some row (or column) in the
// outer quarter of the label's device pixels that is the text colour over 80% of its length.
struct Edges {
    bool top = false, bottom = false, left = false, right = false;
};

Edges edgesOf(const QImage &image, const QRect &logical, qreal ratio, QRgb ink) {
    const int x0 = int(std::ceil(logical.left() * ratio));
    const int y0 = int(std::ceil(logical.top() * ratio));
    const int x1 = int(std::floor((logical.left() + logical.width()) * ratio)) - 1;
    const int y1 = int(std::floor((logical.top() + logical.height()) * ratio)) - 1;
    const int depthX = (x1 - x0) / 4, depthY = (y1 - y0) / 4;
    auto rowInked = [&](int y) {
        int n = 0;
        for (int x = x0; x <= x1; ++x)
            n += image.pixel(x, y) == ink;
        return n * 5 >= (x1 - x0 + 1) * 4;
    };
    auto columnInked = [&](int x) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            n += image.pixel(x, y) == ink;
        return n * 5 >= (y1 - y0 + 1) * 4;
    };
    Edges e;
    for (int d = 0; d <= depthY; ++d) {
        e.top = e.top || rowInked(y0 + d);
        e.bottom = e.bottom || rowInked(y1 - d);
    }
    for (int d = 0; d <= depthX; ++d) {
        e.left = e.left || columnInked(x0 + d);
        e.right = e.right || columnInked(x1 - d);
    }
    return e;
}

} // namespace

class PanelBorderTest : public QObject {
    Q_OBJECT
  private slots:
    // In the window the panel sits below the menu bar, so at a fractional scale factor its
    // own origin falls between device pixels too: each button at a few such places.
    void frameHasFourEdges_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QPoint>("place");
        for (const QPoint place : {QPoint(0, 0), QPoint(1, 21), QPoint(3, 23)}) {
            for (int i = 0; i < kButtonCount; ++i)
                QTest::addRow("button %d at %d,%d", i + 1, place.x(), place.y()) << i << place;
        }
    }
    void frameHasFourEdges() {
        QFETCH(int, button);
        QFETCH(QPoint, place);
        QWidget window;
        auto *panel = new PanelWidget(&window);
        panel->move(place);
        window.resize(panel->size() + QSize(place.x(), place.y()));
        const QRect label = PanelWidget::pixelRect(keyPressedBox(button)).translated(place);
        const QRgb ink = window.palette().windowText().color().rgb();

        const QImage plain = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = plain.devicePixelRatio();
        const Edges none = edgesOf(plain, label, ratio, ink);
        QVERIFY2(!none.top && !none.bottom && !none.left && !none.right,
                 "a label that is not held has no frame");

        panel->state().keyPressedBorder[static_cast<std::size_t>(button)] = true;
        const QImage held = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const Edges e = edgesOf(held, label, ratio, ink);
        QVERIFY2(e.top, "top edge");
        QVERIFY2(e.bottom, "bottom edge");
        QVERIFY2(e.left, "left edge");
        QVERIFY2(e.right, "right edge");
    }
};

QTEST_MAIN(PanelBorderTest)
#include "panel_border_test.moc"
