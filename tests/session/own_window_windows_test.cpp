// SPDX-License-Identifier: MIT
// On Windows, a library in this process that shows a message box of its own inside Init or a
// step, for seconds: the run shows that the library waits in its own window while the box is
// up, no call starts inside the one that shows it, and the game runs once the box is closed.
// Runs on an X server of its own, where Wine can show the box.
#include "session/qt_step_timer.h"
#include "session/run_session.h"
#include "simlink/library_binding.h"
#include "tests/support/temp_folder.h"

#include <QEventLoop>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the run tells of the library's window, and the end of the wait for enough steps with
// the window gone.
class Heard : public SessionEvents {
  public:
    Heard(const RunSession &session, std::string log) : session_(session), log_(std::move(log)) {}
    std::string heard;
    QEventLoop loop;

  private:
    void ownWindowChanged(bool shown) override {
        heard += shown ? "shown while the log read " + readAll(log_) + ", " : "gone";
        check();
    }
    void tickCounted(std::uint64_t) override { check(); }
    void check() {
        if (session_.steps() >= 8 && !session_.libraryInOwnWindow())
            loop.quit();
    }
    const RunSession &session_;
    const std::string log_;
};

} // namespace

class OwnWindowWindowsTest : public QObject {
    Q_OBJECT
  private slots:
    void aBoxOfTheLibrarysOwnIsShownAndNeverEntered_data() {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("boxed"); // the library's log up to the closed box
        QTest::newRow("in Init") << "box-init-8.gtbin"
                                 << "IBb";
        QTest::newRow("in a step") << "box-step-8.gtbin"
                                   << "ISBb";
    }
    void aBoxOfTheLibrarysOwnIsShownAndNeverEntered() {
        QFETCH(QString, game);
        QFETCH(QString, boxed);
        const LibraryBinding binding = bindSimLibraryFile(LIBRARY_FILE);
        QVERIFY2(binding, binding.errorOrEmpty().c_str());
        TempFolder folder;
        const std::string path = folder.write(game.toStdString(), "game");
        QtStepTimer timer;
        RunSession session(*binding->library, timer);
        Heard heard(session, path + ".log");
        session.addListener(heard);
        session.initGame(path);
        heard.loop.exec();
        session.end();
        session.removeListener(heard);

        const std::string calls = readAll(path + ".log");
        QCOMPARE(heard.heard,
                 "shown while the log read " + boxed.chopped(1).toStdString() + ", gone");
        QVERIFY2(calls.rfind(boxed.toStdString(), 0) == 0, calls.c_str());
        QVERIFY2(calls.find('!') == std::string::npos, calls.c_str());
        QVERIFY2(std::count(calls.begin(), calls.end(), 'G') >= 8, calls.c_str());
    }
};

QTEST_GUILESS_MAIN(OwnWindowWindowsTest)
#include "own_window_windows_test.moc"
