// SPDX-License-Identifier: MIT
// The hosted binding when the host goes wrong: the library crashes, hangs or ends the process,
// the host is killed, answers garbage, or cannot bind an incomplete library. Each time the
// calls return, the fault is told in words, and the next Init starts a fresh host.
// Usage: hosted_faults_test WIN32_BIN_FOLDER GARBAGE_HOST
#include "loop/step_scheduler.h"
#include "simlink/hosted_binding.h"
#include <QTest>

#include <iostream>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#include <cstdlib>
#endif

namespace {

std::string bin;
std::string garbageHost;

std::string misbehaving() {
    return bin + "/test-libraries/misbehaving/GlowTileSimDll.dll";
}

HostSettings settings(std::chrono::milliseconds callLimit = kHostCallLimit) {
    HostSettings s;
    std::string why;
    s.command = defaultHostCommand(bin, why);
    if (s.command.empty())
        qWarning("no host command: %s", why.c_str());
    s.callLimit = callLimit;
    return s;
}

std::string faultOf(const SimFunctions &sim) {
    const char *text = sim.fault();
    return text ? text : "";
}

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// A tick that shows pictures means the host plays.
bool plays(const SimFunctions &sim, std::uint32_t handle) {
    int pictures = 0;
    const int interval = runTick(sim, handle, [&](const Picture &) { ++pictures; });
    return pictures == 4 && interval == 15 && sim.fault() == nullptr;
}

void killHost() {
    const long pid = hostedLibraryProcessId();
#if defined(_WIN32)
    const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    TerminateProcess(process, 9);
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
#else
    ::kill(static_cast<pid_t>(pid), SIGKILL);
#endif
}

// After a fault: every call returns at once, the message stays, a new Init plays again.
void expectStoppedThenRestart(const SimFunctions &sim, const std::string &words) {
    const std::string fault = faultOf(sim);
    QVERIFY2(contains(fault, words) && contains(fault, "open a game"), fault.c_str());
    std::uint8_t picture[GLOWTILE_PICTURE_SIZE] = {};
    QCOMPARE(sim.getPicture(7, picture), std::uint16_t(0));
    sim.setKeyState(7, 1);
    sim.exit(7);
    QCOMPARE(faultOf(sim), fault);
    // The next game runs in a fresh host.
    const std::uint32_t handle = sim.init("play");
    QVERIFY(plays(sim, handle));
}

} // namespace

class HostedFaultsTest : public QObject {
    Q_OBJECT
  private slots:
    void libraryFaults_data() {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("words");
        QTest::addColumn<int>("limitMs");
        const int usual = int(kHostCallLimit.count());
        QTest::newRow("crash") << "crash"
                               << "an access violation (0xc0000005)" << usual;
        QTest::newRow("exit") << "exit"
                              << "exited with status 7" << usual;
        QTest::newRow("hang")
            << "hang"
            << "did not answer a tick of GlowTileSimStep and GetPicture within 1 seconds" << 1000;
    }
    void libraryFaults() {
        QFETCH(QString, game);
        QFETCH(QString, words);
        QFETCH(int, limitMs);
        const LibraryBinding binding =
            bindHostedLibrary(misbehaving(), settings(std::chrono::milliseconds(limitMs)));
        QVERIFY2(binding.ok, binding.error.c_str());
        const SimFunctions &sim = binding.functions;
        QVERIFY(plays(sim, sim.init("play")));
        const std::uint32_t handle = sim.init(game.toStdString().c_str());
        SimTickResult tick;
        sim.tick(handle, &tick);
        QCOMPARE(tick.pictureCount, 0);
        expectStoppedThenRestart(sim, words.toStdString());
    }

    void aCrashInsideTheLibraryIsTheLibrarys() {
        const LibraryBinding crashing = bindHostedLibrary(misbehaving(), settings());
        crashing.functions.step(crashing.functions.init("crash"));
        QVERIFY2(contains(faultOf(crashing.functions), "in the simulation library"),
                 faultOf(crashing.functions).c_str());
    }

    void killedHost() {
        const LibraryBinding binding = bindHostedLibrary(misbehaving(), settings());
        const SimFunctions &sim = binding.functions;
        const std::uint32_t handle = sim.init("play");
        QVERIFY(plays(sim, handle));
        killHost();
        SimTickResult tick;
        sim.tick(handle, &tick);
        expectStoppedThenRestart(sim, "ended during a tick");
    }

    void garbage() {
        HostSettings s;
        s.command = {garbageHost};
        const LibraryBinding binding = bindHostedLibrary(misbehaving(), s);
        QVERIFY2(binding.ok, binding.error.c_str()); // the garbage host still greets
        const SimFunctions &sim = binding.functions;
        const std::uint32_t handle = sim.init("play");
        int pictures = 0;
        runTick(sim, handle, [&](const Picture &) { ++pictures; });
        QCOMPARE(pictures, 0);
        QVERIFY2(contains(faultOf(sim), "no answer"), faultOf(sim).c_str());
    }

    void refusals() {
        const LibraryBinding incomplete =
            bindHostedLibrary(bin + "/test-libraries/incomplete/GlowTileSimDll.dll", settings());
        QVERIFY2(!incomplete.ok && contains(incomplete.error, "lacks the function GlowTileSimInfo"),
                 incomplete.error.c_str());
        const LibraryBinding absent = bindHostedLibrary(bin + "/no-such.dll", settings());
        QVERIFY2(!absent.ok && contains(absent.error, "could not be loaded"), absent.error.c_str());
        std::string why;
        QVERIFY2(defaultHostCommand(bin + "/test-libraries", why).empty() &&
                     contains(why, "glowtile-simhost.exe is missing"),
                 why.c_str());
#if !defined(_WIN32)
        const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", "/nonexistent", 1);
        const bool named = defaultHostCommand(bin, why).empty() && contains(why, "wine32:i386");
        setenv("PATH", path.c_str(), 1);
        QVERIFY2(named, why.c_str()); // missing Wine names the packages
#endif
    }
};

int main(int argc, char **argv) {
    if (argc != 3) {
        std::cerr << "usage: hosted_faults_test WIN32_BIN_FOLDER GARBAGE_HOST\n";
        return 2;
    }
    bin = argv[1];
    garbageHost = argv[2];
    HostedFaultsTest test;
    // Qt Test sees the program's name alone: the two arguments are this test's own.
    return QTest::qExec(&test, 1, argv);
}

#include "hosted_faults_test.moc"
