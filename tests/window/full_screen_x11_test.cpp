// SPDX-License-Identifier: MIT
// The full-screen view on a real X server without a window manager, as on a kiosk or a bare X
// server driving a big display: nobody there acts on the request for the full-screen state.
#include "frontend/window/led_view.h"
#include "tests/support/simulator_fixture.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

class FullScreenX11Test : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
    }

    void theViewCoversTheScreenAndLeavesIt() {
        SimulatorFixture f;
        Simulator &w = f.started();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QAction *full = w.menuAction("MenuVF");
        for (int round = 0; round < 2; ++round) {
            full->trigger();
            LedView *view = w.ledView();
            QVERIFY(view != nullptr);
            QVERIFY(QTest::qWaitForWindowExposed(view));
            const QRect screen = view->screen()->geometry();
            QTRY_COMPARE(view->frameGeometry(), screen);
            QCOMPARE(view->geometry(), screen);
            full->trigger();
            QVERIFY(!view->isVisible());
        }
    }
};

QTEST_MAIN(FullScreenX11Test)
#include "full_screen_x11_test.moc"
