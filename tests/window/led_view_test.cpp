// SPDX-License-Identifier: MIT
// The full-size LED view, read back from its pixels: spacing, proportions, centring, colours
// and keys.
#include "frontend/window/led_view.h"

#include <QImage>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <vector>

namespace {

struct Span {
    int first;
    int last;
};

// The runs of lines (columns when across is true, else rows) in which any LED pixel is lit.
std::vector<Span> litRuns(const QImage &image, bool across) {
    const int lines = across ? image.width() : image.height();
    const int length = across ? image.height() : image.width();
    std::vector<Span> runs;
    for (int l = 0; l < lines; ++l) {
        bool lit = false;
        for (int p = 0; p < length && !lit; ++p)
            lit = (across ? image.pixelColor(l, p) : image.pixelColor(p, l)).red() > 0;
        if (!lit)
            continue;
        if (!runs.empty() && runs.back().last == l - 1)
            runs.back().last = l;
        else
            runs.push_back({l, l});
    }
    return runs;
}

struct Axis {
    int pitch = 0;
    int diameter = 0;
    int before = 0; // free pixels before the first LED and after the last
    int after = 0;
};

// Checks that the runs are equally wide and equally spaced, and measures them.
Axis measure(const std::vector<Span> &runs, int count, int length) {
    Axis a;
    if (int(runs.size()) != count)
        return a;
    a.diameter = runs[0].last - runs[0].first + 1;
    a.pitch = runs[1].first - runs[0].first;
    for (std::size_t i = 1; i < runs.size(); ++i) {
        if (runs[i].first - runs[i - 1].first != a.pitch ||
            runs[i].last - runs[i].first + 1 != a.diameter)
            return Axis{};
    }
    a.before = runs.front().first;
    a.after = length - 1 - runs.back().last;
    return a;
}

PanelState testPattern() {
    PanelState state;
    for (int i = 0; i < kLedCount; ++i)
        state.ledRed[std::size_t(i)] = ledRed(std::uint8_t(i % 16));
    return state;
}

} // namespace

class LedViewTest : public QObject {
    Q_OBJECT
  private slots:
    void fillsTheViewWithTheWholePanel_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("full HD") << QSize(1920, 1080);
        QTest::newRow("square") << QSize(800, 800);
        QTest::newRow("portrait") << QSize(600, 1200);
        QTest::newRow("window-sized") << QSize(578, 426);
        QTest::newRow("4K") << QSize(3840, 2160);
    }
    void fillsTheViewWithTheWholePanel() {
        QFETCH(QSize, size);
        const PanelState state = testPattern();
        LedView view(state);
        view.resize(size / view.devicePixelRatioF());
        const QImage image = view.grab().toImage();
        QCOMPARE(image.size(), size);

        const Axis x = measure(litRuns(image, true), kPanelColumns, image.width());
        const Axis y = measure(litRuns(image, false), kPanelRows, image.height());
        QVERIFY2(x.pitch > 0, "26 LED columns, equally wide and equally spaced");
        QVERIFY2(y.pitch > 0, "20 LED rows, equally high and equally spaced");
        // The panel's proportions: pitch 180 by 300, circles 165 across, round.
        QCOMPARE(y.pitch * 180, x.pitch * 300);
        QCOMPARE(x.diameter, y.diameter);
        QVERIFY(std::abs(x.diameter * 180 - x.pitch * 165) <= 180);
        // Centred, with at least the panel's own margin (120 twips) free around the LEDs.
        QVERIFY(std::abs(x.before - x.after) <= 1);
        QVERIFY(std::abs(y.before - y.after) <= 1);
        QVERIFY(std::min(x.before, x.after) * 180 >= x.pitch * 120 - 180);
        QVERIFY(std::min(y.before, y.after) * 300 >= y.pitch * 120 - 300);
        // As large as the view allows, short of a whole step of the scale: the LEDs and their
        // margin take at least 85% of the view across or down.
        const double across = (25.0 * x.pitch + x.diameter) * 4905 / 4665 / image.width();
        const double down = (19.0 * y.pitch + y.diameter) * 6105 / 5865 / image.height();
        QVERIFY2(std::max(across, down) >= 0.85,
                 qPrintable(QString::number(std::max(across, down))));
        QVERIFY(across <= 1 && down <= 1);

        // Every LED's colour at its centre, black between them and around.
        for (int i = 0; i < kLedCount; ++i) {
            const QPoint centre(x.before + x.pitch * (i % 26) + x.diameter / 2,
                                y.before + y.pitch * (i / 26) + y.diameter / 2);
            QCOMPARE(image.pixelColor(centre), QColor(state.ledRed[std::size_t(i)], 0, 0));
            QCOMPARE(image.pixelColor(centre + QPoint(0, y.pitch / 2)), QColor(0, 0, 0));
        }
        QCOMPARE(image.pixelColor(0, 0), QColor(0, 0, 0));
        QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1), QColor(0, 0, 0));
    }

    void showsTheStateAsItChanges() {
        PanelState state;
        LedView view(state);
        view.resize(800, 800);
        // In device pixels, as the grab is.
        const QPoint centre =
            LedViewGeometry::fit(view.size() * view.devicePixelRatioF()).circle(27).center();
        QCOMPARE(view.grab().toImage().pixelColor(centre), QColor(31, 0, 0));
        state.ledRed[27] = 226;
        QCOMPARE(view.grab().toImage().pixelColor(centre), QColor(226, 0, 0));
    }

    void escapeLeavesAndOtherKeysGoToTheGame() {
        PanelState state;
        QWidget game;
        LedView view(state);
        view.setKeyTarget(&game);
        QSignalSpy leave(&view, &LedView::leave);
        struct Recorder : QObject {
            QList<int> keys;
            bool eventFilter(QObject *, QEvent *e) override {
                if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
                    keys.append(static_cast<QKeyEvent *>(e)->key() *
                                (e->type() == QEvent::KeyPress ? 1 : -1));
                return false;
            }
        } recorder;
        game.installEventFilter(&recorder);

        QTest::keyClick(&view, Qt::Key_F);
        QCOMPARE(leave.size(), 0);
        QTest::keyClick(&view, Qt::Key_Escape);
        QCOMPARE(leave.size(), 1);
        QCOMPARE(recorder.keys, (QList<int>{Qt::Key_F, -Qt::Key_F}));
    }
};

QTEST_MAIN(LedViewTest)
#include "led_view_test.moc"
