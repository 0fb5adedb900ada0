// SPDX-License-Identifier: MIT
// The keys let go when the keyboard goes elsewhere, without a window: which moves of the focus
// take the keyboard, and that fast forward and rewind held on their keys end with it.
#include "frontend/window/keyboard_release.h"

#include "frontend/rewind/fast_forward.h"
#include "frontend/rewind/rewind_control.h"
#include "frontend/rewind/time_controls.h"
#include "frontend/session/run_session.h"
#include "tests/support/fake_sim_library.h"
#include "tests/support/fake_step_timer.h"

#include <QTest>

namespace {

struct Keyboard {
    FakeSimLibrary fakeSim;
    FakeStepTimer timer;
    FakeStepTimer rewindTimer;
    RunSession session{fakeSim, timer};
    FastForward fastForward{session};
    RewindControl rewind{session, rewindTimer};
    TimeControls time{session, fastForward, rewind};
    int timeChanged = 0;
    KeyboardRelease release{session, time, [this] { ++timeChanged; }};

    Keyboard() {
        session.addListener(rewind);
        session.initGame("game.gtbin");
        fakeSim.calls.clear();
    }
    ~Keyboard() { session.removeListener(rewind); }
};

} // namespace

class KeyboardReleaseTest : public QObject {
    Q_OBJECT
  private slots:
    void movesOfTheFocus_data() {
        QTest::addColumn<int>("way");
        QTest::addColumn<bool>("released");
        QTest::newRow("focus to another window or widget") << 0 << true;
        QTest::newRow("focus to this window") << 1 << false;
        QTest::newRow("focus lost, hidden or deactivated") << 2 << true;
    }
    void movesOfTheFocus() {
        QFETCH(int, way);
        QFETCH(bool, released);
        Keyboard k;
        k.session.keyboardKey(0x46, true); // F: B on the first pad
        k.time.hold(HeldAction::FastForward, true);
        k.fakeSim.calls.clear();
        if (way == 2)
            k.release.lost();
        else
            k.release.focusMoved(way == 1);
        QCOMPARE(k.session.snesKeyState(0) == 0, released);
        QCOMPARE(k.session.fastForward(), !released);
        QCOMPARE(k.timeChanged, released ? 1 : 0);
        QCOMPARE(k.fakeSim.callsWithoutTicks().size(), released ? std::size_t(1) : 0);
    }

    // With nothing held, the keyboard's going makes no call and leaves the time alone; a rewind
    // held on its key ends with it.
    void nothingHeldIsNoChangeAndARewindEnds() {
        Keyboard k;
        k.release.lost();
        QVERIFY(k.fakeSim.callsWithoutTicks().empty());
        QCOMPARE(k.timeChanged, 0);
        // Something to go back to.
        k.session.tick();
        k.session.tick();
        k.time.hold(HeldAction::Rewind, true);
        QVERIFY(k.rewind.rewinding());
        k.release.focusMoved(false);
        QVERIFY(!k.rewind.rewinding());
        QCOMPARE(k.timeChanged, 1);
    }
};

QTEST_GUILESS_MAIN(KeyboardReleaseTest)
#include "keyboard_release_test.moc"
