// SPDX-License-Identifier: MIT
// On Windows, a library in this process that shows a message box of its own inside Init or a
// step, for seconds: the run shows that the library waits in its own window while the box is
// up, no call starts inside the one that shows it, and the game runs once the box is closed.
// Runs on an X server of its own, where Wine can show the box.
#include "frontend/session/qt_step_timer.h"
#include "frontend/session/run_session.h"
#include "frontend/simlink/library_binding.h"
#include "tests/support/own_window_game.h"

#include <QEventLoop>
#include <QTest>

#include <algorithm>
#include <string>

namespace {

// What the run tells of the library's window, and the end of the wait for enough steps with
// the window gone.
class Heard : public SessionEvents {
  public:
    Heard(const RunSession &session, OwnWindowGame &game) : session_(session), game_(game) {}
    QEventLoop loop;

  private:
    void ownWindowChanged(bool shown) override {
        game_.hear(shown);
        check();
    }
    void tickCounted(std::uint64_t) override { check(); }
    void check() {
        if (session_.steps() >= 8 && !session_.inOwnWindow())
            loop.quit();
    }
    const RunSession &session_;
    OwnWindowGame &game_;
};

} // namespace

class OwnWindowWindowsTest : public QObject {
    Q_OBJECT
  private slots:
    void aBoxOfTheLibrarysOwnIsShownAndNeverEntered_data() { OwnWindowGame::addCases(); }
    void aBoxOfTheLibrarysOwnIsShownAndNeverEntered() {
        QFETCH(QString, game);
        QFETCH(QString, boxed);
        const LibraryBinding binding = bindSimLibraryFile(LIBRARY_FILE);
        QVERIFY2(binding, binding.errorOrEmpty().c_str());
        OwnWindowGame boxGame(game);
        QtStepTimer timer;
        RunSession session(*binding->library, timer);
        Heard heard(session, boxGame);
        session.addListener(heard);
        session.initGame(boxGame.path());
        heard.loop.exec();
        session.end();
        session.removeListener(heard);

        boxGame.checkBoxClosed(boxed);
        if (QTest::currentTestFailed())
            return;
        const std::string calls = boxGame.calls();
        QVERIFY2(std::count(calls.begin(), calls.end(), 'G') >= 8, calls.c_str());
    }
};

QTEST_GUILESS_MAIN(OwnWindowWindowsTest)
#include "own_window_windows_test.moc"
