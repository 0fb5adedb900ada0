// SPDX-License-Identifier: MIT
// The hosted binding when the host goes wrong: the library crashes, hangs or ends the process,
// the host is killed, answers garbage, or cannot bind an incomplete library. Each time the
// calls return, the fault is told in words, and the next Init starts a fresh host. Paths that a
// Windows library cannot take as they are reach it in a form it can open, or are refused in
// words; and a host whose front end is gone ends by itself.
// Usage: hosted_faults_test WIN32_BIN_FOLDER GARBAGE_HOST
#include "frontend/simlink/host_process.h"
#include "frontend/simlink/hosted_binding.h"
#include "frontend/simlink/library_binding.h"
#include "frontend/simproto/host_protocol.h"
#include "tests/support/temp_folder.h"
#include <QTest>

#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

std::string bin;
std::string garbageHost;

std::string misbehaving() {
    return bin + "/test-libraries/misbehaving/GlowTileSimDll.dll";
}

HostSettings settings(std::chrono::milliseconds callLimit = kHostCallLimit) {
    Expected<HostSettings, std::string> s = defaultHostSettings(bin);
    if (!s) {
        QTest::qFail(("the host command: " + s.error()).c_str(), __FILE__, __LINE__);
        return {};
    }
    s->callLimit = callLimit;
    return *s;
}

std::string faultOf(const SimLibrary &sim) {
    const char *text = sim.fault();
    return text ? text : "";
}

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// A tick that shows pictures means the host plays.
bool plays(SimLibrary &sim, std::uint32_t handle) {
    SimTickResult tick;
    sim.tick(handle, kMaxStepsPerTick, tick);
    return tick.pictureCount == 4 && tick.interval == 15 && sim.fault() == nullptr;
}

void killHost(const HostedLibrary &library) {
    const long pid = library.processId();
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
void expectStoppedThenRestart(SimLibrary &sim, const std::string &what, const std::string &words) {
    const std::string fault = faultOf(sim);
    QVERIFY2(contains(fault, words) && contains(fault, "open a game"),
             std::string(what + ": the fault says what happened: " + fault).c_str());
    std::uint8_t picture[kLedCount] = {};
    QVERIFY2((sim.getPicture(7, picture)) == (0),
             std::string(what + ": no picture after the fault").c_str());
    sim.setKeyState(7, 1);
    sim.exit(7);
    QVERIFY2((faultOf(sim)) == (fault), std::string(what + ": the message stays the same").c_str());
    const std::uint32_t handle = sim.init("play");
    QVERIFY2(plays(sim, handle),
             std::string(what + ": the next game runs in a fresh host").c_str());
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
        QVERIFY2(binding.ok(),
                 std::string(std::string(c.game) + ": binds: " + binding.errorOrEmpty()).c_str());
        SimLibrary &sim = *binding->library;
        QVERIFY2(plays(sim, sim.init("play")),
                 std::string(std::string(c.game) + ": plays at first").c_str());
        const std::uint32_t handle = sim.init(c.game);
        SimTickResult tick;
        sim.tick(handle, kMaxStepsPerTick, tick);
        QVERIFY2((tick.pictureCount) == (0),
                 std::string(std::string(c.game) + ": no pictures from the tick").c_str());
        expectStoppedThenRestart(sim, c.game, c.words);
    }
    const LibraryBinding crashing = bindHostedLibrary(misbehaving(), settings());
    QVERIFY2(crashing.ok(), std::string("crashing: binds: " + crashing.errorOrEmpty()).c_str());
    crashing->library->step(crashing->library->init("crash"));
    QVERIFY2(
        contains(faultOf(*crashing->library), "in the simulation library"),
        std::string("a crash inside the library is the library's: " + faultOf(*crashing->library))
            .c_str());
}

// A stretch of ticks is one exchange: a library that crashes, exits or hangs in the middle of
// it, or a host that answers it with garbage, stops the game as a tick would, with none of
// the stretch's ticks counted.
void testFaultsMidStretch() {
    struct Case {
        const char *game;
        const char *words;
        std::chrono::milliseconds limit;
    };
    const Case cases[] = {
        {"late-crash", "an access violation (0xc0000005)", kHostCallLimit},
        {"late-exit", "exited with status 7", kHostCallLimit},
        {"late-hang", "did not answer a stretch of GlowTileSimStep and GetPicture within 1 seconds",
         std::chrono::milliseconds(1000)},
    };
    SimStretchLimits limits;
    limits.maxTicks = kMaxTicksPerStretch;
    limits.startBefore = limits.cutAt = 1000;
    for (const Case &c : cases) {
        const LibraryBinding binding = bindHostedLibrary(misbehaving(), settings(c.limit));
        QVERIFY2(binding.ok(),
                 std::string(std::string(c.game) + ": binds: " + binding.errorOrEmpty()).c_str());
        SimLibrary &sim = *binding->library;
        SimStretchResult stretch;
        sim.stretch(sim.init(c.game), limits, stretch);
        QVERIFY2(stretch.ticks == 0,
                 std::string(std::string(c.game) + ": no ticks from the stretch").c_str());
        expectStoppedThenRestart(sim, c.game, c.words);
    }
    HostSettings s;
    s.command = {garbageHost};
    const LibraryBinding garbage = bindHostedLibrary(misbehaving(), s);
    QVERIFY2(garbage.ok(), std::string("garbage host greets: " + garbage.errorOrEmpty()).c_str());
    SimStretchResult stretch;
    garbage->library->stretch(garbage->library->init("play"), limits, stretch);
    QVERIFY2(stretch.ticks == 0 && contains(faultOf(*garbage->library), "no answer"),
             std::string("garbage: told: " + faultOf(*garbage->library)).c_str());
}

void testKilledHost() {
    const LibraryBinding binding = bindHostedLibrary(misbehaving(), settings());
    QVERIFY2(binding.ok(), std::string("killed: binds: " + binding.errorOrEmpty()).c_str());
    SimLibrary &sim = *binding->library;
    const std::uint32_t handle = sim.init("play");
    QVERIFY2(plays(sim, handle), std::string("killed: plays before").c_str());
    killHost(*binding->host);
    SimTickResult tick;
    sim.tick(handle, kMaxStepsPerTick, tick);
    expectStoppedThenRestart(sim, "killed", "ended during a tick");
}

// Each library has a host of its own: two run side by side, and one whose host is killed leaves
// the other playing.
void testTwoHostsAtOnce() {
    const LibraryBinding first = bindHostedLibrary(misbehaving(), settings());
    const LibraryBinding second = bindHostedLibrary(misbehaving(), settings());
    QVERIFY2(
        first.ok() && second.ok(),
        std::string("two hosts bind: " + first.errorOrEmpty() + second.errorOrEmpty()).c_str());
    QVERIFY2(first->host->processId() != second->host->processId(),
             std::string("each has its own host").c_str());
    const std::uint32_t a = first->library->init("play");
    const std::uint32_t b = second->library->init("play");
    QVERIFY2(plays(*first->library, a) && plays(*second->library, b),
             std::string("both play").c_str());
    killHost(*first->host);
    SimTickResult tick;
    first->library->tick(a, kMaxStepsPerTick, tick);
    QVERIFY2(contains(faultOf(*first->library), "ended during a tick"),
             std::string("the killed one stops: " + faultOf(*first->library)).c_str());
    QVERIFY2(plays(*second->library, b), std::string("the other plays on").c_str());
}

void testGarbage() {
    HostSettings s;
    s.command = {garbageHost};
    const LibraryBinding binding = bindHostedLibrary(misbehaving(), s);
    QVERIFY2(binding.ok(), std::string("garbage host greets: " + binding.errorOrEmpty()).c_str());
    SimLibrary &sim = *binding->library;
    const std::uint32_t handle = sim.init("play");
    SimTickResult tick;
    sim.tick(handle, kMaxStepsPerTick, tick);
    QVERIFY2((tick.pictureCount) == (0), std::string("garbage: no picture is shown").c_str());
    QVERIFY2(contains(faultOf(sim), "no answer"),
             std::string("garbage: told: " + faultOf(sim)).c_str());
}

void testRefusals() {
    const LibraryBinding incomplete =
        bindHostedLibrary(bin + "/test-libraries/incomplete/GlowTileSimDll.dll", settings());
    QVERIFY2(
        !incomplete && contains(incomplete.errorOrEmpty(), "lacks the function GlowTileSimInfo"),
        std::string("an incomplete DLL is refused by name: " + incomplete.errorOrEmpty()).c_str());
    const LibraryBinding absent = bindHostedLibrary(bin + "/no-such.dll", settings());
    QVERIFY2(!absent && contains(absent.errorOrEmpty(), "could not be loaded"),
             std::string("a missing DLL is told in words: " + absent.errorOrEmpty()).c_str());
    std::string why = defaultHostCommand(bin + "/test-libraries").errorOrEmpty();
    QVERIFY2(contains(why, "glowtile-simhost.exe is missing"),
             std::string("a missing host program is named: " + why).c_str());
#if !defined(_WIN32)
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", "/nonexistent", 1);
    why = defaultHostCommand(bin).errorOrEmpty();
    const bool named = contains(why, "wine32:i386");
    setenv("PATH", path.c_str(), 1);
    QVERIFY2(named, std::string("missing Wine names the packages: " + why).c_str());
#endif
}

// A library of its era that starts a timer in Init, with a TIMERPROC or on a hidden window of
// its own, has it served between the calls, as the program's message loop served it, and never
// inside one: the picture's first LED counts the timer's calls, its second tells of an overlap.
// Through the host its loop serves them; in the Windows program with a 64-bit library of the
// same kind in its process, the program's loop does, as the test's own loop here. The timer
// takes real time, so the ticks go on until it has come three times, or for at most ten seconds.
void testLibraryTimers() {
    struct Case {
        const char *game;
        bool hosted;
    };
    std::vector<Case> cases = {{"timer-proc", true}, {"timer-window", true}};
#if defined(_WIN32)
    cases.push_back({"timer-proc", false});
    cases.push_back({"timer-window", false});
#endif
    for (const Case &c : cases) {
        const std::string what = std::string(c.game) + (c.hosted ? " through the host" : "");
#if defined(_WIN32)
        const LibraryBinding binding = c.hosted ? bindHostedLibrary(misbehaving(), settings())
                                                : bindSimLibraryFile(OWN_MISBEHAVING_LIBRARY);
#else
        const LibraryBinding binding = bindHostedLibrary(misbehaving(), settings());
#endif
        QVERIFY2(binding.ok(), std::string(what + ": binds: " + binding.errorOrEmpty()).c_str());
        QVERIFY2(binding->hosted == c.hosted, what.c_str());
        SimLibrary &sim = *binding->library;
        const std::uint32_t handle = sim.init(c.game);
        int calls = 0;
        bool overlapped = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (calls < 3 && !overlapped && std::chrono::steady_clock::now() < until) {
            SimTickResult tick;
            sim.tick(handle, kMaxStepsPerTick, tick);
            QVERIFY2(tick.pictureCount > 0 && sim.fault() == nullptr,
                     std::string(what + ": plays: " + faultOf(sim)).c_str());
            const auto &last = tick.pictures[std::size_t(tick.pictureCount - 1)];
            calls = last[0];
            overlapped = last[1] != 0;
#if defined(_WIN32)
            // The program's loop between the ticks: it waits for a message a while.
            if (!c.hosted) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
                MSG message;
                while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessageW(&message);
            }
#endif
        }
        QVERIFY2(calls >= 3 && !overlapped,
                 std::string(what + ": " + std::to_string(calls) + " timer calls, " +
                             (overlapped ? "one inside a call" : "none inside a call"))
                     .c_str());
    }
}

// Libraries built without a .def file export their functions under the names the compiler
// gives them (MinGW's Name@N, Microsoft's _Name@N): they play as the plain names do. One that
// lacks a function is told what it exports instead.
void testDecoratedNames() {
    for (const char *variant : {"mingw_names", "microsoft_names"}) {
        const LibraryBinding binding = bindHostedLibrary(
            bin + "/test-libraries/" + variant + "/GlowTileSimDll.dll", settings());
        QVERIFY2(binding.ok() && plays(*binding->library, binding->library->init("play")),
                 std::string(std::string(variant) + ": plays: " + binding.errorOrEmpty()).c_str());
    }
    const LibraryBinding incomplete =
        bindHostedLibrary(bin + "/test-libraries/incomplete/GlowTileSimDll.dll", settings());
    QVERIFY2(!incomplete && contains(incomplete.errorOrEmpty(), "; it exports GlowTileSimExit, "),
             std::string("what it exports is told: " + incomplete.errorOrEmpty()).c_str());
}

// A library that prints 16 KiB every step plays on; what it printed last is in the message when
// it ends the process, and all of it reaches the copy the user asked for.
void testLibraryOutput() {
    std::mutex mutex;
    std::string copied;
    copyHostOutputTo([&](const char *data, std::size_t size) {
        std::lock_guard lock(mutex);
        copied.append(data, size);
    });
#if !defined(_WIN32)
    // Passed on to our standard error too: not into the test's log.
    const int standardError = ::dup(STDERR_FILENO);
    const int nowhere = ::open("/dev/null", O_WRONLY);
    ::dup2(nowhere, STDERR_FILENO);
    ::close(nowhere);
#endif
    const LibraryBinding binding = bindHostedLibrary(misbehaving(), settings());
    std::string fault = "does not bind: " + binding.errorOrEmpty();
    if (binding.ok()) {
        SimLibrary &sim = *binding->library;
        const std::uint32_t handle = sim.init("chatty-late-exit");
        SimTickResult tick;
        for (int ticks = 0; ticks < 4 && sim.fault() == nullptr; ++ticks)
            sim.tick(handle, kMaxStepsPerTick, tick);
        fault = faultOf(sim);
    }
    copyHostOutputTo(nullptr);
#if !defined(_WIN32)
    ::dup2(standardError, STDERR_FILENO);
    ::close(standardError);
#endif
    QVERIFY2(contains(fault, "exited with status 7)") &&
                 contains(fault, "Its last words: chatty step 11."),
             std::string("the last line is told: " + fault).c_str());
    std::lock_guard lock(mutex);
    QVERIFY2(
        contains(copied, "chatty step 1\r\n") && contains(copied, "chatty step 11\r\n") &&
            copied.size() > 10 * 16 * 1024,
        std::string("the copy holds it all: " + std::to_string(copied.size()) + " bytes").c_str());
}

#if !defined(_WIN32)
// Folders whose names a Windows library could not open before: characters the code page cannot
// spell, a character Windows names cannot hold, a path past MAX_PATH.
struct OddFolder {
    const char *what;
    std::string name;
};
const OddFolder kOddFolders[] = {
    {"Japanese", "日本語"},
    {"a quote", "say \"hi\""},
    {"past MAX_PATH", std::string(120, 'x') + "/" + std::string(150, 'y')},
};

// The library opens each game (Init returns 8 for a file it can open); a relative path with an
// accent works from the current folder; a 40,000-character path is refused in words and the
// host goes on with the next game.
void testGamePaths() {
    const LibraryBinding binding = bindHostedLibrary(misbehaving(), settings());
    QVERIFY2(binding.ok(), std::string("paths: binds: " + binding.errorOrEmpty()).c_str());
    SimLibrary &sim = *binding->library;
    TempFolder folder;
    for (const OddFolder &odd : kOddFolders) {
        std::filesystem::create_directories(folder / odd.name);
        const std::string game = folder.write(odd.name + "/game.gtbin", "game");
        QVERIFY2((sim.init(game.c_str())) == (8u),
                 std::string(std::string(odd.what) + ": the library opens it").c_str());
        QVERIFY2(sim.fault() == nullptr, std::string(std::string(odd.what) + ": no fault").c_str());
    }
    std::filesystem::create_directories(folder / "é");
    folder.write("é/game.gtbin", "game");
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    QVERIFY2((sim.init("é/game.gtbin")) == (8u),
             std::string("a relative path with an accent opens").c_str());
    std::filesystem::current_path(before);

    const long hostBefore = binding->host->processId();
    sim.init(std::string(40'000, 'a').c_str());
    const std::string fault = faultOf(sim);
    QVERIFY2(contains(fault, "40000 characters long") && contains(fault, "move the file"),
             std::string("a 40,000-character path is refused in words: " + fault).c_str());
    QVERIFY2(plays(sim, sim.init("play")) && binding->host->processId() == hostBefore,
             std::string("the same host plays the next game").c_str());
}

// Until the host runs, Wine may be making a new prefix: the start waits as long as Wine makes
// progress, past the start limit, but a start without any progress fails in words; once the
// host runs, loading the library has the plain limit; a host that speaks another version of the
// messages is refused. The host stands in as a shell script.
void testStartWaitsForWine() {
    const char *const started = "\\000\\000\\000\\000\\103";
    const char *const hello = "\\005\\000\\000\\000\\100\\006\\000\\000\\000\\001";
    struct Case {
        const char *what;
        std::string script;
        bool progressing;
        const char *outcome; // empty: the host is ready
    };
    const Case cases[] = {
        {"slow, with progress", std::string("sleep 0.6; printf '") + started + hello + "'; cat",
         true, ""},
        {"no progress at all", "cat", false, "Wine made no progress for 200 ms"},
        {"running, library stuck", std::string("printf '") + started + "'; cat", true,
         "did not load the library within 200 ms"},
        // Wine refusing quietly (WINEDEBUG=-all hides its hint): how to hear its reason; a
        // host that said why: its words.
        {"ended without a word", "exit 0", false, "Wine said nothing: started with WINEDEBUG"},
        {"ended with a word", "echo 'wine: chdir failed' >&2; exit 0", false,
         "(it exited with status 0): wine: chdir failed"},
        {"a host of the protocol before",
         std::string("printf '") + started +
             "\\005\\000\\000\\000\\100\\005\\000\\000\\000\\001'; cat",
         true, "of another version than this program"},
    };
    for (const Case &c : cases) {
        HostSettings s;
        s.command = {"/bin/sh", "-c", c.script, "host"};
        s.startLimit = std::chrono::milliseconds(200);
        s.progressInterval = std::chrono::milliseconds(20);
        std::uint64_t polls = 0;
        s.progress = [&](long) { return c.progressing ? ++polls : 0; };
        const LibraryBinding binding = bindHostedLibrary("library.dll", s);
        const std::string outcome = binding.ok() ? "" : binding.errorOrEmpty();
        QVERIFY2(
            *c.outcome ? contains(outcome, c.outcome) : binding.ok(),
            std::string(std::string(c.what) + ": " + (binding.ok() ? "ready" : outcome)).c_str());
    }
}

// A host that tells of the library's own window: no call limit applies while it is shown, and
// once it is gone the limit counts again. The listener hears both, inside the call. The host
// stands in as a shell script, which leaves the requests unread.
void testOwnWindowLiftsTheCallLimit() {
    const std::string greet = "printf '\\000\\000\\000\\000\\103"
                              "\\005\\000\\000\\000\\100\\006\\000\\000\\000\\001'; ";
    const std::string shown = "printf '\\001\\000\\000\\000\\104\\001'; ";
    const std::string gone = "printf '\\001\\000\\000\\000\\104\\000'; ";
    const std::string handle8 = "printf '\\004\\000\\000\\000\\001\\010\\000\\000\\000'; ";
    struct Case {
        const char *what;
        std::string script;
        std::uint32_t handle;
        const char *fault; // empty: none
    };
    const Case cases[] = {
        {"a window outlasting the limit",
         greet + shown + "sleep 0.6; " + gone + handle8 + "cat >/dev/null", 8, ""},
        {"stuck once the window is gone", greet + shown + gone + "cat >/dev/null", 0,
         "did not answer GlowTileSimInit within 200 ms"},
    };
    for (const Case &c : cases) {
        HostSettings s;
        s.command = {"/bin/sh", "-c", c.script, "host"};
        s.callLimit = std::chrono::milliseconds(200);
        const LibraryBinding binding = bindHostedLibrary("library.dll", s);
        QVERIFY2(binding.ok(),
                 std::string(std::string(c.what) + ": " + binding.errorOrEmpty()).c_str());
        std::string heard;
        binding->library->setOwnWindowListener([&](bool on) { heard += on ? "shown " : "gone"; });
        const std::uint32_t handle = binding->library->init("play");
        const std::string fault = faultOf(*binding->library);
        QVERIFY2(
            handle == c.handle && (*c.fault ? contains(fault, c.fault) : fault.empty()),
            std::string(std::string(c.what) + ": handle " + std::to_string(handle) + ", " + fault)
                .c_str());
        QVERIFY2(heard == "shown gone",
                 std::string(std::string(c.what) + ": heard " + heard).c_str());
    }
}

// The start beside the window: done() comes once the host is ready and the library plays; a start
// still waiting when the program closes ends at once with its host.
void testStartOnItsOwnThread() {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    {
        const auto library = std::make_shared<HostedLibrary>(misbehaving(), settings());
        LibraryStartTask start(library, [&] {
            std::lock_guard lock(mutex);
            done = true;
            finished.notify_all();
        });
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] { return done; });
        QVERIFY2(
            start.result().ok() && plays(*library, library->init("play")),
            std::string("a host started on its own thread plays: " + start.result().errorOrEmpty())
                .c_str());
    }
    HostSettings never;
    never.command = {"/bin/sh", "-c", "exec cat", "host"};
    never.progress = [](long) { return std::uint64_t{0}; };
    const auto before = std::chrono::steady_clock::now();
    { LibraryStartTask start(std::make_shared<HostedLibrary>("library.dll", never), nullptr); }
    QVERIFY2(std::chrono::steady_clock::now() - before < std::chrono::seconds(10),
             std::string("closing ends a start that waits for its host").c_str());
}

// What the host writes for a person: Wine's words when it will not start go with the message;
// a library that writes a lot is not held up when nobody reads our standard error; and a
// relative GLOWTILE_WINEPREFIX is refused in words.
void testHostWords() {
    HostSettings refusing = settings();
    refusing.command = {"/bin/sh", "-c",
                        "echo \"wine: '/some/prefix' is not owned by you\" >&2; exit 1", "host"};
    const LibraryBinding refused = bindHostedLibrary(misbehaving(), refusing);
    QVERIFY2(!refused && contains(refused.errorOrEmpty(),
                                  "(it exited with status 1): wine: '/some/prefix' is not owned"),
             std::string("Wine's reason is told: " + refused.errorOrEmpty()).c_str());

    int unread[2];
    QVERIFY(::pipe(unread) == 0);
    const int standardError = ::dup(STDERR_FILENO);
    ::dup2(unread[1], STDERR_FILENO);
    const LibraryBinding binding = bindHostedLibrary(misbehaving(), settings());
    bool played = binding.ok();
    const std::uint32_t handle = played ? binding->library->init("chatty") : 0;
    // 512 KiB, far more than the pipes between the library and nobody hold.
    for (int tick = 0; played && tick < 8; ++tick)
        played = plays(*binding->library, handle);
    ::dup2(standardError, STDERR_FILENO);
    ::close(standardError);
    ::close(unread[0]);
    ::close(unread[1]);
    QVERIFY2(played, std::string("a chatty library plays on: " + binding.errorOrEmpty() + " " +
                                 (binding ? faultOf(*binding->library) : ""))
                         .c_str());

    const std::string prefix = std::getenv("GLOWTILE_WINEPREFIX");
    setenv("GLOWTILE_WINEPREFIX", "relative/wine", 1);
    const Expected<HostSettings, std::string> relative = defaultHostSettings(bin);
    setenv("GLOWTILE_WINEPREFIX", prefix.c_str(), 1);
    QVERIFY2(
        !relative && contains(relative.errorOrEmpty(),
                              "GLOWTILE_WINEPREFIX is set to \"relative/wine\", which is "
                              "not an absolute path"),
        std::string("a relative prefix is refused in words: " + relative.errorOrEmpty()).c_str());
}

// A library that shows a message box of its own inside Init for longer than the call limit (4 s, 3
// s) is waiting for the user, not hung: the game goes on once the box is closed. Wine needs a
// display for the box.
void testLibraryWindow() {
    if (!std::getenv("DISPLAY"))
        QSKIP("Wine shows windows only with a display (DISPLAY)");
    const LibraryBinding binding =
        bindHostedLibrary(misbehaving(), settings(std::chrono::milliseconds(3000)));
    QVERIFY2(binding, binding.errorOrEmpty().c_str());
    SimLibrary &sim = *binding->library;
    TempFolder folder;
    QVERIFY2(sim.init((folder / "box-init-4").c_str()) == 7u && sim.fault() == nullptr,
             std::string("a box for 4 s is no hang: " + faultOf(sim)).c_str());
    QVERIFY2(plays(sim, sim.init("play")), "the game plays after the box");
    // Without a window the limit holds as before.
    sim.init("hang");
    QVERIFY(!plays(sim, 1));
    QVERIFY2(contains(faultOf(sim), "did not answer"), faultOf(sim).c_str());
}

// The program installed in such a folder: the host starts from there and loads the library
// beside it, or, where Wine cannot start it at all, the user learns why and what to do.
void testHostFolders() {
    TempFolder folder;
    for (const OddFolder &odd : kOddFolders) {
        const std::string dir = folder / odd.name;
        std::filesystem::create_directories(dir);
        std::filesystem::copy_file(bin + "/" + kHostProgramName, dir + "/" + kHostProgramName);
        std::filesystem::copy_file(misbehaving(), dir + "/GlowTileSimDll.dll");
        const Expected<HostSettings, std::string> s = defaultHostSettings(dir);
        const std::string why = s.errorOrEmpty().c_str();
        if (odd.name.find('"') != std::string::npos) {
            QVERIFY2(!s && contains(why, "the character \"") && contains(why, "move the simulator"),
                     std::string(std::string(odd.what) +
                                 ": the host's folder is refused in words: " + why)
                         .c_str());
            continue;
        }
        const LibraryBinding binding = bindHostedLibrary(dir + "/GlowTileSimDll.dll", *s);
        QVERIFY2(binding.ok() && plays(*binding->library, binding->library->init("play")),
                 std::string(std::string(odd.what) +
                             ": the host runs the library from there: " + binding.errorOrEmpty())
                     .c_str());
    }
}
#endif

// The front end gone while the library is stuck in a call: the host must not stay behind. Its
// pipes closing is all it sees when the front end dies; here the test closes them itself.
void testHostEndsWithItsFrontEnd() {
    HostProcess process;
    const HostSettings s = settings();
    std::vector<std::string> argv = s.command;
    argv.push_back(misbehaving());
    std::string why;
    QVERIFY2(process.start(argv, s.environment, why),
             std::string("the host starts: " + why).c_str());
    const auto deadline = std::chrono::steady_clock::now() + kLibraryStartLimit;
    auto send = [&](simproto::Writer &request) {
        const auto &bytes = request.message();
        return process.write(bytes.data(), bytes.size(), deadline);
    };
    auto receive = [&](simproto::Kind expected) {
        std::uint8_t header[simproto::kHeaderSize];
        simproto::Kind kind{};
        std::uint32_t length = 0;
        std::vector<std::uint8_t> body;
        if (!process.read(header, sizeof header, deadline) ||
            !simproto::parseHeader(header, kind, length))
            return false;
        body.resize(length);
        return (length == 0 || process.read(body.data(), length, deadline)) && kind == expected;
    };
    simproto::Writer init(simproto::Kind::Init);
    init.text("hang");
    simproto::Writer tick(simproto::Kind::Tick);
    tick.u32(7);
    QVERIFY2(receive(simproto::Kind::Started) && receive(simproto::Kind::Hello) && send(init) &&
                 receive(simproto::Kind::Init) && send(tick),
             std::string("the host takes the tick that hangs").c_str());
    const std::string how = process.stop();
    QVERIFY2(contains(how, "exited"),
             std::string("the host ended by itself (it " + how + ")").c_str());
}

} // namespace

class HostedFaultsTest : public QObject {
    Q_OBJECT
  private slots:
    void libraryFaults() { testLibraryFaults(); }
    void faultsMidStretch() { testFaultsMidStretch(); }
    void killedHost() { testKilledHost(); }
    void twoHostsAtOnce() { testTwoHostsAtOnce(); }
    void garbage() { testGarbage(); }
    void refusals() { testRefusals(); }
    void libraryTimers() { testLibraryTimers(); }
    void decoratedNames() { testDecoratedNames(); }
    void libraryOutput() { testLibraryOutput(); }
    void gamePaths() {
#ifdef _WIN32
        QSKIP("This runs under Wine from Linux only");
#else
        testGamePaths();
#endif
    }
    void hostFolders() {
#ifdef _WIN32
        QSKIP("This runs under Wine from Linux only");
#else
        testHostFolders();
#endif
    }
    void hostWords() {
#ifdef _WIN32
        QSKIP("This runs under Wine from Linux only");
#else
        testHostWords();
#endif
    }
    void libraryWindow() {
#ifdef _WIN32
        QSKIP("This runs under Wine from Linux only");
#else
        testLibraryWindow();
#endif
    }
    void startWaitsForWine() {
#ifdef _WIN32
        QSKIP("This runs under Wine from Linux only");
#else
        testStartWaitsForWine();
#endif
    }
    void ownWindowLiftsTheCallLimit() {
#ifdef _WIN32
        QSKIP("This runs under Wine from Linux only");
#else
        testOwnWindowLiftsTheCallLimit();
#endif
    }
    void startOnItsOwnThread() {
#ifdef _WIN32
        QSKIP("This runs under Wine from Linux only");
#else
        testStartOnItsOwnThread();
#endif
    }
    void hostEndsWithItsFrontEnd() {
        testHostEndsWithItsFrontEnd();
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
    // Qt Test sees the program's name alone: the arguments are this test's own.
    return QTest::qExec(&test, 1, argv);
}

#include "hosted_faults_test.moc"
