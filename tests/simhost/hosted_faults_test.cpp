// SPDX-License-Identifier: MIT
// The hosted binding when the host goes wrong: the library crashes, hangs or ends the process,
// the host is killed, answers garbage, or cannot bind an incomplete library. Each time the
// calls return, the fault is told in words, and the next Init starts a fresh host.
// Usage: hosted_faults_test WIN32_BIN_FOLDER GARBAGE_HOST
#include "loop/step_scheduler.h"
#include "simlink/hosted_binding.h"
#include "tests/support/check.h"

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
    check::that(!s.command.empty(), "the host command: " + why);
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
    check::that(contains(fault, words) && contains(fault, "open a game"),
                what + ": the fault says what happened: " + fault);
    std::uint8_t picture[GLOWTILE_PICTURE_SIZE] = {};
    check::equal(sim.getPicture(7, picture), 0, what + ": no picture after the fault");
    sim.setKeyState(7, 1);
    sim.exit(7);
    check::equal(faultOf(sim), fault, what + ": the message stays the same");
    const std::uint32_t handle = sim.init("play");
    check::that(plays(sim, handle), what + ": the next game runs in a fresh host");
}

void testLibraryFaults() {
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
        if (!check::that(binding.ok(), std::string(c.game) + ": binds: " + binding.errorOrEmpty()))
            continue;
        const SimFunctions &sim = binding->functions;
        check::that(plays(sim, sim.init("play")), std::string(c.game) + ": plays at first");
        const std::uint32_t handle = sim.init(c.game);
        SimTickResult tick;
        sim.tick(handle, kMaxStepsPerTick, &tick);
        check::equal(tick.pictureCount, 0, std::string(c.game) + ": no pictures from the tick");
        expectStoppedThenRestart(sim, c.game, c.words);
    }
    const LibraryBinding crashing = bindHostedLibrary(misbehaving(), settings());
    if (!check::that(crashing.ok(), "crashing: binds: " + crashing.errorOrEmpty()))
        return;
    crashing->functions.step(crashing->functions.init("crash"));
    check::that(contains(faultOf(crashing->functions), "in the simulation library"),
                "a crash inside the library is the library's: " + faultOf(crashing->functions));
}

void testKilledHost() {
    const LibraryBinding binding = bindHostedLibrary(misbehaving(), settings());
    if (!check::that(binding.ok(), "killed: binds: " + binding.errorOrEmpty()))
        return;
    const SimFunctions &sim = binding->functions;
    const std::uint32_t handle = sim.init("play");
    check::that(plays(sim, handle), "killed: plays before");
    killHost();
    SimTickResult tick;
    sim.tick(handle, kMaxStepsPerTick, &tick);
    expectStoppedThenRestart(sim, "killed", "ended during a tick");
}

void testGarbage() {
    HostSettings s;
    s.command = {garbageHost};
    const LibraryBinding binding = bindHostedLibrary(misbehaving(), s);
    if (!check::that(binding.ok(), "garbage host greets: " + binding.errorOrEmpty()))
        return;
    const SimFunctions &sim = binding->functions;
    const std::uint32_t handle = sim.init("play");
    int pictures = 0;
    runTick(sim, handle, [&](const Picture &) { ++pictures; });
    check::equal(pictures, 0, "garbage: no picture is shown");
    check::that(contains(faultOf(sim), "no answer"), "garbage: told: " + faultOf(sim));
}

void testRefusals() {
    const LibraryBinding incomplete =
        bindHostedLibrary(bin + "/test-libraries/incomplete/GlowTileSimDll.dll", settings());
    check::that(!incomplete &&
                    contains(incomplete.errorOrEmpty(), "lacks the function GlowTileSimInfo"),
                "an incomplete DLL is refused by name: " + incomplete.errorOrEmpty());
    const LibraryBinding absent = bindHostedLibrary(bin + "/no-such.dll", settings());
    check::that(!absent && contains(absent.errorOrEmpty(), "could not be loaded"),
                "a missing DLL is told in words: " + absent.errorOrEmpty());
    std::string why;
    check::that(defaultHostCommand(bin + "/test-libraries", why).empty() &&
                    contains(why, "glowtile-simhost.exe is missing"),
                "a missing host program is named: " + why);
#if !defined(_WIN32)
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", "/nonexistent", 1);
    check::that(defaultHostCommand(bin, why).empty() && contains(why, "wine32:i386"),
                "missing Wine names the packages: " + why);
    setenv("PATH", path.c_str(), 1);
#endif
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::cerr << "usage: hosted_faults_test WIN32_BIN_FOLDER GARBAGE_HOST\n";
        return 2;
    }
    bin = argv[1];
    garbageHost = argv[2];
    testLibraryFaults();
    testKilledHost();
    testGarbage();
    testRefusals();
    return check::finish();
}
