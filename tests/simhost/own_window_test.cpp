// SPDX-License-Identifier: MIT
// A library that shows a message box of its own for longer than the call limit, inside Init or
// inside a step, through its host: the call is not taken for a hang, the front end hears of the
// box while it is up, no call starts inside another, and the game plays once the box is closed.
// Runs on an X server of its own, where Wine can show the box.
// Usage: own_window_test WIN32_BIN_FOLDER
#include "frontend/simlink/hosted_binding.h"
#include "tests/support/own_window_game.h"

#include <QTest>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

std::string bin;

} // namespace

class OwnWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void aBoxOfTheLibrarysOwnIsNoHang_data() { OwnWindowGame::addCases(); }
    void aBoxOfTheLibrarysOwnIsNoHang() {
        QFETCH(QString, game);
        QFETCH(QString, boxed);
        Expected<HostSettings, std::string> settings = defaultHostSettings(bin);
        QVERIFY2(settings, settings.errorOrEmpty().c_str());
        QCOMPARE(settings->callLimit, kHostCallLimit);
        const LibraryBinding binding =
            bindHostedLibrary(bin + "/test-libraries/misbehaving/GlowTileSimDll.dll", *settings);
        QVERIFY2(binding, binding.errorOrEmpty().c_str());
        SimLibrary &sim = *binding->library;
        OwnWindowGame boxGame(game);
        sim.setOwnWindowListener([&](bool shown) { boxGame.hear(shown); });

        const std::uint32_t handle = sim.init(boxGame.path().c_str());
        QCOMPARE(handle, 8u);
        SimTickResult tick;
        for (int n = 0; n < 2; ++n) {
            sim.tick(handle, kMaxStepsPerTick, tick);
            QVERIFY2(sim.fault() == nullptr, sim.fault());
            QCOMPARE(tick.pictureCount, 4);
        }
        boxGame.checkBoxClosed(boxed);
        if (QTest::currentTestFailed())
            return;
        const std::string calls = boxGame.calls();
        // Both ticks ran whole, every step with its picture.
        QCOMPARE(std::count(calls.begin(), calls.end(), 'G'), 8);
    }
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: own_window_test WIN32_BIN_FOLDER\n");
        return 2;
    }
    bin = argv[1];
    OwnWindowTest test;
    return QTest::qExec(&test, 1, argv);
}

#include "own_window_test.moc"
