// SPDX-License-Identifier: MIT
// Detectable auto-repeat: granted by a real X server, refused everywhere else; repeat releases.
#include "frontend/input/auto_repeat.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>

class AutoRepeatTest : public QObject {
    Q_OBJECT
  private slots:
    void requestSucceedsOnlyOnX11();
    void repeatRelease_data();
    void repeatRelease();
};

// Run with -platform xcb on an X server to check the request itself.
void AutoRepeatTest::requestSucceedsOnlyOnX11() {
    const bool onX11 = QGuiApplication::platformName() == QLatin1String("xcb");
    QCOMPARE(requestDetectableAutoRepeat(), onX11);
    QCOMPARE(requestDetectableAutoRepeat(), onX11);
}

void AutoRepeatTest::repeatRelease_data() {
    QTest::addColumn<QEvent::Type>("type");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<bool>("expected");
    QTest::newRow("release while held") << QEvent::KeyRelease << true << true;
    QTest::newRow("real release") << QEvent::KeyRelease << false << false;
    QTest::newRow("repeated press") << QEvent::KeyPress << true << false;
    QTest::newRow("first press") << QEvent::KeyPress << false << false;
}

void AutoRepeatTest::repeatRelease() {
    QFETCH(QEvent::Type, type);
    QFETCH(bool, autoRepeat);
    QFETCH(bool, expected);
    const QKeyEvent event(type, Qt::Key_W, Qt::NoModifier, 25, 0x77, 0, "w", autoRepeat);
    QCOMPARE(isRepeatRelease(event), expected);
}

QTEST_MAIN(AutoRepeatTest)
#include "auto_repeat_test.moc"
