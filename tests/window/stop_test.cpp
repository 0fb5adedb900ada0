// SPDX-License-Identifier: MIT
// A stop signal ends the program at once as Quit does, also while a message box is open: the
// box's own loop ends, the game ends, and no box opened afterwards waits for a person.
#include "tests/support/simulator_fixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <algorithm>

class StopTest : public QObject {
    Q_OBJECT

  private slots:
    void aStopEndsTheProgramWithABoxOpen() {
        SimulatorFixture f;
        f.started();
        f.window->show();
        // Stands in for a person who never answers: only reached when the stop left a box open.
        bool boxStayed = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&boxStayed] {
            boxStayed = true;
            if (QWidget *box = QApplication::activeModalWidget())
                box->close();
            QCoreApplication::exit(3);
        });
        int boxesDone = 0;
        QTimer::singleShot(0, [&] {
            watchdog.start(10000);
            QTimer::singleShot(0, [&f] { f.program->stop(); });
            // Without a parent, as the box that tells why the library cannot be used: the
            // window's close does not take it along.
            QMessageBox::critical(nullptr, QStringLiteral("caption"), QStringLiteral("a fault"));
            ++boxesDone;
            // What the code after a box may still show returns at once too.
            QMessageBox::warning(f.window, QStringLiteral("caption"), QStringLiteral("more"));
            ++boxesDone;
        });
        const int status = QCoreApplication::exec();
        watchdog.stop();
        QVERIFY(!boxStayed);
        QCOMPARE(status, 0);
        QCOMPARE(boxesDone, 2);
        QVERIFY(f.program->stopped());
        QVERIFY(!f.window->isVisible());
        // The game ended as at Quit.
        QVERIFY2(std::any_of(f.fakeSim.calls.begin(), f.fakeSim.calls.end(),
                             [](const std::string &call) { return call.starts_with("Exit("); }),
                 qPrintable(toList(f.fakeSim.calls).join(QLatin1Char(' '))));
        // A second stop changes nothing.
        f.program->stop();
    }
};

QTEST_MAIN(StopTest)
#include "stop_test.moc"
