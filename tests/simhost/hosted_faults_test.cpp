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
        QTest::qFail(("the host command: " + why).c_str(), __FILE__, __LINE__);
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
void expectStoppedThenRestart(const SimFunctions &sim, const std::string &what,
                              const std::string &words) {
    const std::string fault = faultOf(sim);
    QVERIFY2(contains(fault, words) && contains(fault, "open a game"),
             std::string(what + ": the fault says what happened: " + fault).c_str());
    std::uint8_t picture[GLOWTILE_PICTURE_SIZE] = {};
    QVERIFY2((sim.getPicture(7, picture)) == (0),
             std::string(what + ": no picture after the fault").c_str());
    sim.setKeyState(7, 1);
    sim.exit(7);
    QVERIFY2((faultOf(sim)) == (fault), std::string(what + ": the message stays the same").c_str());
    const std::uint32_t handle = sim.init("play");
    QVERIFY2(plays(sim, handle),
             std::string(what + ": the next game runs in a fresh host").c_str());
}

} // namespace

class HostedFaultsTest : public QObject {
    Q_OBJECT
  private slots:
    void libraryFaults() {
        struct Case {
            const char *game;
            const char *words;
            std::chrono::milliseconds limit;
        };
        const Case cases[] = {
            {"crash", "an access violation (0xc0000005)", kHostCallLimit},
            {"exit", "exited with status 7", kHostCallLimit},
            {"hang", "did not answer a tick of GlowTileSimStep and GetPicture within 1 seconds",
             std::chrono::milliseconds(1000)},
        };
        for (const Case &c : cases) {
            const LibraryBinding binding = bindHostedLibrary(misbehaving(), settings(c.limit));
            QVERIFY2(
                binding.ok(),
                std::string(std::string(c.game) + ": binds: " + binding.errorOrEmpty()).c_str());
            const SimFunctions &sim = binding->functions;
            QVERIFY2(plays(sim, sim.init("play")),
                     std::string(std::string(c.game) + ": plays at first").c_str());
            const std::uint32_t handle = sim.init(c.game);
            SimTickResult tick;
            sim.tick(handle, kMaxStepsPerTick, &tick);
            QVERIFY2((tick.pictureCount) == (0),
                     std::string(std::string(c.game) + ": no pictures from the tick").c_str());
            expectStoppedThenRestart(sim, c.game, c.words);
        }
        const LibraryBinding crashing = bindHostedLibrary(misbehaving(), settings());
        QVERIFY2(crashing.ok(), std::string("crashing: binds: " + crashing.errorOrEmpty()).c_str());
        crashing->functions.step(crashing->functions.init("crash"));
        QVERIFY2(contains(faultOf(crashing->functions), "in the simulation library"),
                 std::string("a crash inside the library is the library's: " +
                             faultOf(crashing->functions))
                     .c_str());
    }

    void killedHost() {
        const LibraryBinding binding = bindHostedLibrary(misbehaving(), settings());
        QVERIFY2(binding.ok(), std::string("killed: binds: " + binding.errorOrEmpty()).c_str());
        const SimFunctions &sim = binding->functions;
        const std::uint32_t handle = sim.init("play");
        QVERIFY2(plays(sim, handle), std::string("killed: plays before").c_str());
        killHost();
        SimTickResult tick;
        sim.tick(handle, kMaxStepsPerTick, &tick);
        expectStoppedThenRestart(sim, "killed", "ended during a tick");
    }

    void garbage() {
        HostSettings s;
        s.command = {garbageHost};
        const LibraryBinding binding = bindHostedLibrary(misbehaving(), s);
        QVERIFY2(binding.ok(),
                 std::string("garbage host greets: " + binding.errorOrEmpty()).c_str());
        const SimFunctions &sim = binding->functions;
        const std::uint32_t handle = sim.init("play");
        int pictures = 0;
        runTick(sim, handle, [&](const Picture &) { ++pictures; });
        QVERIFY2((pictures) == (0), std::string("garbage: no picture is shown").c_str());
        QVERIFY2(contains(faultOf(sim), "no answer"),
                 std::string("garbage: told: " + faultOf(sim)).c_str());
    }

    void refusals() {
        const LibraryBinding incomplete =
            bindHostedLibrary(bin + "/test-libraries/incomplete/GlowTileSimDll.dll", settings());
        QVERIFY2(!incomplete &&
                     contains(incomplete.errorOrEmpty(), "lacks the function GlowTileSimInfo"),
                 std::string("an incomplete DLL is refused by name: " + incomplete.errorOrEmpty())
                     .c_str());
        const LibraryBinding absent = bindHostedLibrary(bin + "/no-such.dll", settings());
        QVERIFY2(!absent && contains(absent.errorOrEmpty(), "could not be loaded"),
                 std::string("a missing DLL is told in words: " + absent.errorOrEmpty()).c_str());
        std::string why;
        QVERIFY2(defaultHostCommand(bin + "/test-libraries", why).empty() &&
                     contains(why, "glowtile-simhost.exe is missing"),
                 std::string("a missing host program is named: " + why).c_str());
#if !defined(_WIN32)
        const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", "/nonexistent", 1);
        const bool named = defaultHostCommand(bin, why).empty() && contains(why, "wine32:i386");
        setenv("PATH", path.c_str(), 1);
        QVERIFY2(named, std::string("missing Wine names the packages: " + why).c_str());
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
