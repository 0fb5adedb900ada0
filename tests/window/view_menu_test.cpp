// SPDX-License-Identifier: MIT
// The View menu's zoom and full-screen panel, dropping a game onto the window, and the window's
// shortcuts against the keys that games use.
#include "frontend/input/key_map.h"
#include "frontend/input/reserved_keys.h"
#include "frontend/input/virtual_key.h"
#include "frontend/window/led_view.h"
#include "tests/support/simulator_fixture.h"
#include "tests/support/temp_folder.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>

using Calls = std::vector<std::string>;

namespace {

// Drags the files over the window and drops them; returns whether the window took the drop.
bool drop(Simulator &w, const QStringList &paths) {
    // The drag events only point at this data and do not own it, so it has to live until both have
    // been sent.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPoint at = w.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    // As in a real drag, a refused enter means that no drop event follows, so a false result can
    // come from either stage.
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &dropped);
    return dropped.isAccepted();
}

} // namespace

// Each test builds its own SimulatorFixture, so a scripted result or recorded call cannot leak
// into the next test.
class ViewMenuTest : public QObject {
    Q_OBJECT
  private slots:
    void zoomItemsSizeTheWindowAndPaintChangedLedsWhereTheyLie() {
        SimulatorFixture f;
        // A fixed area takes the place of the real screen, so 4x is on offer whatever machine runs
        // the test.
        f.window->setScreenArea([] { return QSize(3840, 2120); });
        Simulator &w = f.started();
        // The size at 1x is the measure for the loop below, so it has to be read before an item is
        // triggered; the next check confirms that 1x is the zoom in force.
        const QSize plain = w.centralWidget()->size();
        QVERIFY(w.menuAction("MenuVZ1")->isChecked());
        // The order makes the window shrink as well as grow: 1 to 3, down to 2, up to 4 and back
        // to 1.
        for (int zoom : {3, 2, 4, 1}) {
            QAction *item = w.menuAction(qPrintable(QStringLiteral("MenuVZ%1").arg(zoom)));
            // Zoom n sits on the key Fn: 3 gives Key_F1 + 2, which is F3.
            QCOMPARE(item->shortcut(), QKeySequence(Qt::Key_F1 + zoom - 1));
            item->trigger();
            // Applies the pending layout now; without it the central widget could still have its
            // old size when it is compared.
            w.layout()->activate();
            QCOMPARE(w.centralWidget()->size(), plain * zoom);
            for (int other = 1; other <= 4; ++other)
                QCOMPARE(
                    w.menuAction(qPrintable(QStringLiteral("MenuVZ%1").arg(other)))->isChecked(),
                    other == zoom);
        }

        // The last LED changes at 4x: the window's picture shows it at its zoomed place.
        w.menuAction("MenuVZ4")->trigger();
        w.layout()->activate();
        // Paused, so that the one step asked for below is what brings the changed picture.
        w.setPaused(true);
        QCoreApplication::processEvents();
        Picture p = pictureOf(0);
        p[kLedCount - 1] = 15;
        // The fake library has to be given its answer before stepTick asks for the picture.
        f.fakeSim.pictureResults = {1};
        f.fakeSim.pictures = {p};
        w.stepTick();
        const QImage shown = w.panelWidget()->grab().toImage();
        // pixelRect is in unzoomed panel pixels, while the grabbed image is in device pixels,
        // hence both factors: at a ratio of 2, a centre of (10, 20) is looked up at (80, 160).
        const QPoint centre = PanelWidget::pixelRect(ledBox(kLedCount - 1)).center() * 4 *
                              w.panelWidget()->devicePixelRatioF();
        QCOMPARE(shown.pixelColor(centre), QColor(ledRed(15), 0, 0));
    }

    // Only the zoom factors whose window fits the screen's area are offered; the chosen one is
    // kept for the next start, which falls back to the largest that fits.
    void zoomFitsTheScreenAndIsKept() {
        TempFolder dir;
        const QString file = QString::fromStdString(dir / "settings.ini");
        // The lambdas below capture this variable by reference, so assigning to it changes the
        // screen under a running window.
        QSize area(3840, 2120);
        {
            // Declared before the fixture, which is given a pointer to it, and so destroyed after
            // it.
            SettingsRecord settings(file);
            SimulatorFixture f({.settings = &settings});
            f.window->setScreenArea([&] { return area; });
            Simulator &w = f.started();
            QCOMPARE(w.largestFittingZoom(), 4);
            w.menuAction("MenuVZ3")->trigger();
            QCOMPARE(w.panelWidget()->zoom(), 3);
            // A smaller screen: 3x and 4x are greyed and their keys do nothing.
            area = QSize(1280, 1024 - 40);
            QMenu *view = qobject_cast<QMenu *>(w.menuAction("MenuVF")->parent());
            // Stands in for a person opening the menu, after which the items have to match the
            // smaller area.
            emit view->aboutToShow();
            QCOMPARE(w.largestFittingZoom(), 2);
            for (auto [name, enabled] : {std::pair{"MenuVZ1", true},
                                         {"MenuVZ2", true},
                                         {"MenuVZ3", false},
                                         {"MenuVZ4", false}})
                QCOMPARE(w.menuAction(name)->isEnabled(), enabled);
            // Qt ignores a trigger on a disabled action. The window also stays at 3x although only
            // 2x fits by now: a smaller screen does not resize a running window.
            w.menuAction("MenuVZ4")->trigger();
            QCOMPARE(w.panelWidget()->zoom(), 3);
        }
        // A new record on the same file shows that the choice reached the disk and not just the
        // first object.
        QCOMPARE(SettingsRecord(file).zoom(), 3);
        // The saved 3 meets two screens: the large one gives it back, the small one yields 2.
        for (auto [size, zoom] : {std::pair{QSize(3840, 2120), 3}, {QSize(1280, 984), 2}}) {
            area = size;
            SettingsRecord settings(file);
            SimulatorFixture f({.settings = &settings});
            // Has to come before started(), since the start picks its zoom from this area.
            f.window->setScreenArea([&] { return area; });
            Simulator &w = f.started();
            QCOMPARE(w.panelWidget()->zoom(), zoom);
            QVERIFY(w.menuAction(qPrintable(QStringLiteral("MenuVZ%1").arg(zoom)))->isChecked());
        }
        // The fall-back is not a choice: the saved zoom stays for a larger screen.
        QCOMPARE(SettingsRecord(file).zoom(), 3);
    }

    void fullScreenShowsTheLedsAndEscapeLeaves() {
        SimulatorFixture f;
        Simulator &w = f.started();
        QAction *full = w.menuAction("MenuVF");
        QCOMPARE(full->shortcut(), QKeySequence(Qt::Key_F11));
        full->trigger();
        // The view is asked for after the trigger and checked for null before use.
        LedView *view = w.ledView();
        QVERIFY(view && view->isVisible() && view->isFullScreen());
        // Keys other than Esc play the game from the view.
        f.fakeSim.calls.clear();
        QKeyEvent w1(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier);
        QApplication::sendEvent(view, &w1);
        // 7 is the game's handle, the same one that Exit(7) names when a dropped game replaces it.
        QCOMPARE(toList(f.fakeSim.callsWithoutTicks()), QStringList{"SetSnesKeyState(7,0,2048)"});
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(view, &escape);
        // The pointer is used again here, so leaving full screen must hide the view and not delete
        // it.
        QVERIFY(!view->isVisible());
        QVERIFY(!full->isChecked());
    }

    void droppedGameOpensAsFileOpenWould() {
        SimulatorFixture f;
        Simulator &w = f.started();
        QVERIFY(w.acceptDrops());
        // A step that returns 300 sets the old game apart, so the interval of 20 checked after the
        // drop cannot be something it left behind.
        f.fakeSim.stepResults = {300};
        f.session.tick();
        f.fakeSim.calls.clear();
        const QString before = QDir::currentPath();
        // The suffix is in capitals on purpose: letter case must not matter.
        QVERIFY(drop(w, {QStringLiteral("/games/dropped.GTBIN")}));
        // The order counts: the running game is ended before the next one is loaded.
        QCOMPARE(toList(f.fakeSim.callsWithoutTicks()),
                 (QStringList{"Exit(7)", "Init(/games/dropped.GTBIN)"}));
        QCOMPARE(f.stepTimer.interval(), 20);
        // The open dialog will start from the dropped file, yet it was not shown and the working
        // folder has not moved.
        QCOMPARE(f.dialog.initialDirectory(), QStringLiteral("/games/dropped.GTBIN"));
        QCOMPARE(QDir::currentPath(), before);
        QCOMPARE(f.dialog.shown, 0);
    }

    // "/games/gtbin" ends in the right letters but has no dot, so comparing only the ending would
    // let it through. Either of the two games would do alone; together they are refused.
    void dropsOfAnythingElseAreRefused_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("another file") << QStringList{"/games/notes.txt"};
        QTest::newRow("no suffix") << QStringList{"/games/gtbin"};
        QTest::newRow("two games") << QStringList{"/games/a.gtbin", "/games/b.gtbin"};
    }
    void dropsOfAnythingElseAreRefused() {
        QFETCH(QStringList, paths);
        SimulatorFixture f;
        Simulator &w = f.started();
        QVERIFY(!drop(w, paths));
        // A refused drop must leave the running game alone, so neither Exit nor Init may appear.
        QVERIFY(f.fakeSim.callsWithoutTicks().empty());
    }

    void openAndQuitHaveTheUsualShortcuts() {
        SimulatorFixture f;
        Simulator &w = f.started();
        QCOMPARE(w.menuAction("MenuFO")->shortcut(), QKeySequence(QKeySequence::Open));
        QCOMPARE(w.menuAction("MenuFQ")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    }

    // No shortcut takes a key that a game can have: each is reserved, or needs Ctrl, which is.
    void noShortcutTakesAGameKey() {
        SimulatorFixture f;
        Simulator &w = f.started();
        const KeyMap defaults = KeyMap::defaults();
        QVERIFY(reservedKey(0x11) != nullptr); // Ctrl
        // Counts the shortcuts looked at; if the search found no actions, the loops would pass
        // without having checked anything.
        int seen = 0;
        for (QAction *action : w.findChildren<QAction *>()) {
            for (const QKeySequence &sequence : action->shortcuts()) {
                ++seen;
                // Only the first combination is examined below, so a shortcut of several strokes
                // would hide the rest.
                QCOMPARE(sequence.count(), 1);
                const QKeyCombination combination = sequence[0];
                if (combination.keyboardModifiers() & Qt::ControlModifier)
                    continue;
                // The modifiers are dropped: a shortcut with Shift is judged by its bare key, as a
                // game would receive that key too.
                QKeyEvent event(QEvent::KeyPress, combination.key(), Qt::NoModifier);
                const auto code = windowsVirtualKey(event);
                // Three conditions have to hold: the key has a virtual key code, that code is
                // reserved, and the default key map gives it no input.
                QVERIFY2(code && reservedKey(*code) && !defaults.inputFor(*code),
                         qPrintable(sequence.toString()));
            }
        }
        // A lower bound, so new shortcuts may be added freely while a loss below 14 fails.
        QVERIFY(seen >= 14);
    }
};

// Widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(ViewMenuTest)
#include "view_menu_test.moc"
