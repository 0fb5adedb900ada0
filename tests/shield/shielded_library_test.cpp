// SPDX-License-Identifier: MIT
// A library with bad habits, in this process and through its host: a GetPicture that writes
// past the picture lands in room kept for it, and the pictures and what lies after the tick's
// result stay whole; the floating-point state a library sets for itself stays its own and
// never reaches the program (nor the host's own code); through the host a write past the room,
// the system's exceptions, abort(), an uncaught C++ exception and an exit of the host's process
// are told apart, as the library's.
// Usage: shielded_library_test LIBRARY [WIN32_BIN_FOLDER]
#include "frontend/shield/fp_control.h"
#include "frontend/simlink/hosted_binding.h"
#include "frontend/simlink/library_binding.h"
#include <QTest>

#include <array>
#include <memory>
#include <string>

namespace {

std::string library;
std::string win32Bin;

// The tick's result with something after it that an overrun of its last slot would reach.
struct GuardedResult {
    SimTickResult tick;
    std::array<std::uint8_t, 4096> after{};
};

std::string faultOf(const SimLibrary &sim) {
    return sim.fault() ? sim.fault() : "";
}

LibraryBinding bind(bool hosted) {
    if (!hosted)
        return bindSimLibraryFile(library);
    const auto settings = defaultHostSettings(win32Bin);
    if (!settings)
        return failure(settings.error());
    return bindHostedLibrary(win32Bin + "/test-libraries/habits/GlowTileSimDll.dll", *settings);
}

} // namespace

class ShieldedLibraryTest : public QObject {
    Q_OBJECT

  private slots:
    void where_data() {
        QTest::addColumn<bool>("hosted");
        QTest::newRow("in this process") << false;
        if (!win32Bin.empty())
            QTest::newRow("through the host") << true;
    }

    void anOverrunStaysInItsRoom_data() { where_data(); }
    void anOverrunStaysInItsRoom() {
        QFETCH(bool, hosted);
        const LibraryBinding binding = bind(hosted);
        QVERIFY2(binding.ok(), binding.errorOrEmpty().c_str());
        SimLibrary &sim = *binding->library;
        auto result = std::make_unique<GuardedResult>();
        result->after.fill(0x5A);
        const std::uint32_t handle = sim.init("overrun-1024");
        sim.tick(handle, kMaxStepsPerTick, result->tick);
        QVERIFY2(faultOf(sim).empty(), faultOf(sim).c_str());
        QCOMPARE(result->tick.pictureCount, kMaxStepsPerTick);
        for (int n = 0; n < kMaxStepsPerTick; ++n) {
            QCOMPARE(int(result->tick.pictureSteps[std::size_t(n)]), n + 1);
            for (const std::uint8_t led : result->tick.pictures[std::size_t(n)])
                QCOMPARE(int(led), n + 1);
        }
        for (const std::uint8_t byte : result->after)
            QCOMPARE(int(byte), 0x5A);
    }

    void theFloatingPointStateIsTheLibrarysOwn_data() { where_data(); }
    void theFloatingPointStateIsTheLibrarysOwn() {
        QFETCH(bool, hosted);
        const LibraryBinding binding = bind(hosted);
        QVERIFY2(binding.ok(), binding.errorOrEmpty().c_str());
        SimLibrary &sim = *binding->library;
        const FpControl program = readFpControl();
        const std::uint32_t handle = sim.init("fpstate");
        QVERIFY(readFpControl() == program);
        SimTickResult tick;
        sim.tick(handle, 3, tick);
        QVERIFY(readFpControl() == program);
        QCOMPARE(tick.pictureCount, 3);
        // 1: the library still sees the state its Init set.
        QCOMPARE(int(tick.pictures[2][0]), 1);
        // The program's own floating point goes on as before: 1/3 is rounded to nearest.
        volatile double third = 1.0 / 3.0;
        QVERIFY(third * 3.0 == 1.0);
        if (hosted) {
            // The host's own code ran between the ticks, serving the messages the library
            // posted in its Steps: in the host's own state, as it was before the library's Init.
            sim.tick(handle, 1, tick);
            QCOMPARE(int(tick.pictures[0][0]), 1);
            QCOMPARE(int(tick.pictures[0][1]), 2);
        }
    }

    void hostedFaultsAreTheLibrarys_data() {
        QTest::addColumn<QString>("habit");
        QTest::addColumn<QString>("words");
        if (win32Bin.empty())
            QSKIP("no 32-bit Windows build at hand");
        QTest::newRow("overrun past the room") << "overrun-65536"
                                               << "an access violation (0xc0000005) at";
        QTest::newRow("abort") << "abort"
                               << "called abort()";
        QTest::newRow("C++ exception") << "throw"
                                       << "called abort()";
        QTest::newRow("exit") << "exitprocess"
                              << "(it exited with status 3): the library ended its process itself";
        QTest::newRow("_exit") << "quickexit"
                               << "(it exited with status 3): the library ended its process itself";
        QTest::newRow("null pointer") << "segv"
                                      << "an access violation (0xc0000005) at";
        QTest::newRow("division by zero") << "divzero"
                                          << "a division by zero (0xc0000094) at";
        QTest::newRow("stack overflow") << "overflow"
                                        << "a stack overflow (0xc00000fd) at";
    }
    void hostedFaultsAreTheLibrarys() {
        QFETCH(QString, habit);
        QFETCH(QString, words);
        const LibraryBinding binding = bind(true);
        QVERIFY2(binding.ok(), binding.errorOrEmpty().c_str());
        SimLibrary &sim = *binding->library;
        SimTickResult tick;
        sim.tick(sim.init(habit.toUtf8().constData()), kMaxStepsPerTick, tick);
        const std::string fault = faultOf(sim);
        QVERIFY2(fault.find(words.toStdString()) != std::string::npos, fault.c_str());
        if (!words.contains(QLatin1String("abort()")) && !words.contains(QLatin1String("exited")))
            QVERIFY2(fault.find("in the simulation library") != std::string::npos, fault.c_str());
    }
};

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: shielded_library_test LIBRARY [WIN32_BIN_FOLDER]\n");
        return 2;
    }
    library = argv[1];
    if (argc > 2)
        win32Bin = argv[2];
    QCoreApplication app(argc, argv);
    ShieldedLibraryTest test;
    return QTest::qExec(&test, 1, argv);
}

#include "shielded_library_test.moc"
