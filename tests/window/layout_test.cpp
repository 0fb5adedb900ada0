// SPDX-License-Identifier: MIT
// The window's layout: the tables, and the picture that the panel paints from them.
#include "tests/support/simulator_fixture.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTest>

#include <set>

namespace {
// The centre is taken after the box is turned into pixels, and QRect::center() rounds to a whole
// pixel, so the result can be passed to pixelColor() directly.
QPoint centreOf(const Box &box) {
    return PanelWidget::pixelRect(box).center();
}
QColor rgb(int r, int g, int b) {
    return QColor(r, g, b);
}
} // namespace

// Lets Box be the type of a test data column, as boxes_data() and QFETCH need; the macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(Box)

class LayoutTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test runs this first and then calls boxes() once for each row. LEDs lie 26 to a row, 180
    // twips apart across and 300 down, so LED 519 is column 25 of row 19: 240 + 25 x 180 = 4740
    // and 240 + 19 x 300 = 5940.
    void boxes_data() {
        QTest::addColumn<Box>("actual");
        QTest::addColumn<Box>("expected");
        QTest::newRow("Led(0)") << ledBox(0) << Box{240, 240, 165, 195};
        QTest::newRow("Led(25)") << ledBox(25) << Box{4740, 240, 165, 195};
        QTest::newRow("Led(26)") << ledBox(26) << Box{240, 540, 165, 195};
        QTest::newRow("Led(519)") << ledBox(519) << Box{4740, 5940, 165, 195};
        QTest::newRow("KeyPressed(7)") << keyPressedBox(7) << Box{8220, 360, 375, 375};
        QTest::newRow("Snes0KeyPressed(0)") << padIndicatorBox(0, 0) << Box{7860, 2820, 255, 255};
        QTest::newRow("Snes0KeyPressed(2)") << padIndicatorBox(0, 2) << Box{6540, 2940, 255, 135};
        QTest::newRow("Snes0KeyPressed(11)") << padIndicatorBox(0, 11) << Box{7860, 1740, 615, 135};
        QTest::newRow("Snes1Key(0)") << padKeyBox(1, 0) << Box{7800, 5400, 375, 375};
        // The indicator sits centred in the key of the row above: 60 twips in from its left and
        // top, and 60 + 255 + 60 = 375, the key's size.
        QTest::newRow("Snes1KeyPressed(0)") << padIndicatorBox(1, 0) << Box{7860, 5460, 255, 255};
        QTest::newRow("Snes1Key(10)") << padKeyBox(1, 10) << Box{5280, 4320, 735, 255};
    }
    void boxes() {
        QFETCH(Box, actual);
        QFETCH(Box, expected);
        QCOMPARE(actual, expected);
    }

    void stackingNamesEveryElementOnceInsideTheClientArea() {
        std::set<std::pair<int, int>> seen;
        int count = 0;
        forEachElementBackToFront([&](ElementRef ref) {
            ++count;
            seen.insert({int(ref.element), ref.index});
            const Box b = elementBox(ref);
            // A box may touch the right or bottom limit but not pass it. A check that fails here
            // returns from the lambda only, not from the test function.
            QVERIFY(b.left >= 0 && b.top >= 0 && b.left + b.width <= kClientArea.width &&
                    b.top + b.height <= kClientArea.height);
            // Every value is a whole number of pixels.
            for (int v : {b.left, b.top, b.width, b.height})
                QCOMPARE(v % kTwipsPerPixel, 0);
        });
        // Background, 520 LEDs, 8 button labels, 5 labels, 2 x 13 keys, 2 x 12 indicators.
        QCOMPARE(count, 1 + 520 + 8 + 5 + 26 + 24);
        // An element visited twice would raise the count but not the set's size, so equal numbers
        // mean no repeats.
        QCOMPARE(int(seen.size()), count);
    }

    void paintedWindowAtStart() {
        SimulatorFixture f;
        Simulator &w = f.started();
        QCOMPARE(w.panelWidget()->size(), QSize(577, 425));
        const QImage image = w.panelWidget()->grab().toImage();
        // The image is measured in device pixels and the widget in logical ones, so both sizes
        // agree only at a device pixel ratio of 1. The pixel positions read below rely on that
        // too.
        QCOMPARE(image.size(), QSize(577, 425));

        for (int i : {0, 25, 26, 519})
            QCOMPARE(image.pixelColor(centreOf(ledBox(i))), rgb(31, 0, 0));
        // The circle leaves a pixel of black above it inside the LED's box, and the gap
        // between two LEDs is the panel's black too.
        const QRect led0 = PanelWidget::pixelRect(ledBox(0));
        QCOMPARE(image.pixelColor(led0.center().x(), led0.top()), rgb(0, 0, 0));
        QCOMPARE(image.pixelColor(led0.center().x(), led0.top() + 2), rgb(31, 0, 0));
        // QRect::right() is the last column inside the box, so one more is the first column of the
        // gap.
        QCOMPARE(image.pixelColor(led0.right() + 1, led0.center().y()), rgb(0, 0, 0));
        QCOMPARE(image.pixelColor(9, 9), rgb(0, 0, 0)); // the background's corner

        // No indicator is shown yet, so the centre has the key's own colour; the next test reads
        // the same key with its indicator on.
        QCOMPARE(image.pixelColor(centreOf(padKeyBox(1, 0))), rgb(255, 255, 0));
        QCOMPARE(image.pixelColor(centreOf(padKeyBox(0, 4))), rgb(0, 0, 0));
        QCOMPARE(image.pixelColor(centreOf(padKeyBox(0, 10))), rgb(128, 128, 128));
    }

    void shownIndicatorCoversTheMiddleOfItsKey() {
        SimulatorFixture f;
        Simulator &w = f.started();
        // Sets the flags directly, with no key or pad input involved. No update() is needed, since
        // grab() makes the widget paint itself from the current state.
        PanelState &state = const_cast<PanelState &>(w.panel());
        state.indicatorShown[1][0] = true;  // Snes1KeyPressed(0), B
        state.indicatorShown[0][10] = true; // Snes0KeyPressed(10), L
        const QImage image = w.panelWidget()->grab().toImage();
        QCOMPARE(image.pixelColor(centreOf(padKeyBox(1, 0))), rgb(192, 192, 0));
        const QRect keyL = PanelWidget::pixelRect(padKeyBox(0, 10));
        QCOMPARE(image.pixelColor(keyL.center()), rgb(192, 192, 192));
        // The key's rim stays in the key's colour.
        QCOMPARE(image.pixelColor(keyL.left() + 1, keyL.center().y()), rgb(128, 128, 128));
    }

    void ledsFollowThePanelState() {
        SimulatorFixture f;
        Simulator &w = f.started();
        f.fakeSim.stepResults = {25};
        f.fakeSim.pictureResults = {1};
        Picture picture = pictureOf(0);
        // LED 27 is the second LED of the second row (26 + 1), so a mix-up of rows and columns
        // would light another one.
        picture[27] = 15;
        f.fakeSim.pictures = {picture};
        f.session.tick();
        const QImage image = w.panelWidget()->grab().toImage();
        QCOMPARE(image.pixelColor(centreOf(ledBox(27))), rgb(226, 0, 0));
        QCOMPARE(image.pixelColor(centreOf(ledBox(28))), rgb(31, 0, 0));

        // The next picture moves the light on: both LEDs change again.
        f.fakeSim.stepResults = {25};
        f.fakeSim.pictureResults = {1};
        picture[27] = 0;
        // Far above the 15 used before: its red must stop at 255, the top of the colour range,
        // rather than wrap round.
        picture[28] = 200;
        f.fakeSim.pictures = {picture};
        f.session.tick();
        const QImage next = w.panelWidget()->grab().toImage();
        QCOMPARE(next.pixelColor(centreOf(ledBox(27))), rgb(31, 0, 0));
        QCOMPARE(next.pixelColor(centreOf(ledBox(28))), rgb(255, 0, 0));
        QCOMPARE(next.pixelColor(centreOf(ledBox(0))), rgb(31, 0, 0));
    }

    void keyListsShowTheKeyMap() {
        SimulatorFixture f;
        Simulator &w = f.started();
        QCOMPARE(w.panel().padKeysCaption[0], std::string("W, S, A, D, R, T, F, G, C, V, X, B"));
        // "arrows" stands for four keys at once, so these nine entries cover the pad's twelve
        // inputs.
        QCOMPARE(w.panel().padKeysCaption[1],
                 std::string("arrows, home, pgup, end, pgdn, ins, del, backspace, enter"));
        const QRect list = PanelWidget::pixelRect(kLabels[int(LabelId::Snes0Keys)].box);
        const QImage before = w.panelWidget()->grab(list).toImage();

        // This is a copy: the assignment below reaches the session and the caption only through
        // setKeyMap(). Up has index 4 but comes first in the caption, so the list does not follow
        // the index order.
        KeyMap map = f.session.keyMap();
        map.assign(padInput(0, 4), 0x74); // F5 for the first pad's Up
        f.session.setKeyMap(map);
        QCOMPARE(w.panel().padKeysCaption[0], std::string("f5, S, A, D, R, T, F, G, C, V, X, B"));
        QVERIFY(w.panelWidget()->grab(list).toImage() != before);
    }

    // Painting keeps up with the screen, not with a game that ticks faster than it refreshes.
    void ledsArePaintedAtOnceAndAtMostOncePerRefresh() {
        SimulatorFixture f;
        Simulator &w = f.started();
        // Paint events reach only an exposed window, and those caused by showing it are worked off
        // here, before the counter is installed, so that counting starts from zero.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
        struct PaintCounter : QObject {
            int paints = 0;
            bool eventFilter(QObject *, QEvent *event) override {
                paints += event->type() == QEvent::Paint;
                // False lets the event go on to the panel, which still paints as usual.
                return false;
            }
        } counter;
        w.panelWidget()->installEventFilter(&counter);

        // Both ticks are scripted in advance, so the second can follow the first with as little
        // time between them as possible.
        f.fakeSim.stepResults = {10, 10};
        f.fakeSim.pictureResults = {1, 1};
        f.fakeSim.pictures = {pictureOf(5), pictureOf(9)};
        f.session.tick();
        // The test has not run the event loop since installing the counter, so a paint that was
        // merely queued would not be counted yet.
        QCOMPARE(counter.paints, 1); // painted during the tick's end
        QElapsedTimer sincePaint;
        sincePaint.start();
        f.session.tick();
        QCOMPARE(int(w.panel().ledRed[0]), int(ledRed(9))); // the state follows at once
        // Unless this machine took a whole refresh between the two ticks.
        if (sincePaint.elapsed() < 10)
            QCOMPARE(counter.paints, 1);
        // Unlike QCOMPARE, this runs the event loop while it waits, which gives the postponed
        // paint its chance to happen.
        QTRY_COMPARE(counter.paints, 2); // the pixels within a refresh
        // Read only after the last look at the counter, because grab() makes the panel paint as
        // well.
        QCOMPARE(w.panelWidget()->grab().toImage().pixelColor(centreOf(ledBox(0))),
                 rgb(ledRed(9), 0, 0));
    }

    void buttonLabelBorder() {
        SimulatorFixture f;
        Simulator &w = f.started();
        const QRect label = PanelWidget::pixelRect(keyPressedBox(3));
        // A pixel in the label's leftmost column, two rows above its last one, where the left side
        // of the border runs.
        const QPoint edge(label.left(), label.bottom() - 2);
        const QColor plain = w.panelWidget()->grab().toImage().pixelColor(edge);
        const_cast<PanelState &>(w.panel()).keyPressedBorder[3] = true;
        const QColor bordered = w.panelWidget()->grab().toImage().pixelColor(edge);
        // Without this check the test could pass on a label whose plain edge already had the text
        // colour. The expected colour comes from the palette, so it holds under any theme.
        QVERIFY(plain != bordered);
        QCOMPARE(bordered, w.palette().windowText().color());
    }
};

// Creates the application object that widgets need before any of the tests run.
QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
