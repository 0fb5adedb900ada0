// SPDX-License-Identifier: MIT
// The hosted binding when the host goes wrong: the library crashes, hangs or ends the process,
// the host is killed, answers garbage, or cannot bind an incomplete library. Each time the
// calls return, the fault is told in words, and the next Init starts a fresh host. Paths that a
// Windows library cannot take as they are reach it in a form it can open, or are refused in
// words; and a host whose front end is gone ends by itself.
// Usage: hosted_faults_test WIN32_BIN_FOLDER GARBAGE_HOST
#include "loop/step_scheduler.h"
#include "simhost/host_protocol.h"
#include "simlink/host_process.h"
#include "simlink/hosted_binding.h"
#include "tests/support/check.h"
#include "tests/support/temp_folder.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#include <cstdlib>
#include <unistd.h>
#endif

namespace {

std::string bin;
std::string garbageHost;

std::string misbehaving() {
    return bin + "/test-libraries/misbehaving/GlowTileSimDll.dll";
}

HostSettings settings(std::chrono::milliseconds callLimit = kHostCallLimit) {
    std::string why;
    HostSettings s = defaultHostSettings(bin, why);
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
    if (!check::that(binding.ok(), "paths: binds: " + binding.errorOrEmpty()))
        return;
    const SimFunctions &sim = binding->functions;
    TempFolder folder;
    for (const OddFolder &odd : kOddFolders) {
        std::filesystem::create_directories(folder / odd.name);
        const std::string game = folder.write(odd.name + "/game.gtbin", "game");
        check::equal(sim.init(game.c_str()), 8u, std::string(odd.what) + ": the library opens it");
        check::that(sim.fault() == nullptr, std::string(odd.what) + ": no fault");
    }
    std::filesystem::create_directories(folder / "é");
    folder.write("é/game.gtbin", "game");
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    check::equal(sim.init("é/game.gtbin"), 8u, "a relative path with an accent opens");
    std::filesystem::current_path(before);

    const long hostBefore = hostedLibraryProcessId();
    sim.init(std::string(40'000, 'a').c_str());
    const std::string fault = faultOf(sim);
    check::that(contains(fault, "40000 characters long") && contains(fault, "move the file"),
                "a 40,000-character path is refused in words: " + fault);
    check::that(plays(sim, sim.init("play")) && hostedLibraryProcessId() == hostBefore,
                "the same host plays the next game");
}

// Until the host runs, Wine may be making a new prefix: the start waits as long as Wine makes
// progress, past the start limit, but a start without any progress fails in words; once the
// host runs, loading the library has the plain limit. The host stands in as a shell script.
void testStartWaitsForWine() {
    const char *const started = "\\000\\000\\000\\000\\103";
    const char *const hello = "\\005\\000\\000\\000\\100\\003\\000\\000\\000\\001";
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
        check::that(*c.outcome ? contains(outcome, c.outcome) : binding.ok(),
                    std::string(c.what) + ": " + (binding.ok() ? "ready" : outcome));
    }
}

// The start beside the window: done() comes once the host is ready and the table plays; a start
// still waiting when the program closes ends at once with its host.
void testStartOnItsOwnThread() {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    {
        HostStart start(misbehaving(), settings(), [&] {
            std::lock_guard lock(mutex);
            done = true;
            finished.notify_all();
        });
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] { return done; });
        check::that(start.result().ok() &&
                        plays(start.result()->functions, start.result()->functions.init("play")),
                    "a host started on its own thread plays: " + start.result().errorOrEmpty());
    }
    HostSettings never;
    never.command = {"/bin/sh", "-c", "cat", "host"};
    never.progress = [](long) { return std::uint64_t{0}; };
    const auto before = std::chrono::steady_clock::now();
    { HostStart start("library.dll", never, nullptr); }
    check::that(std::chrono::steady_clock::now() - before < std::chrono::seconds(10),
                "closing ends a start that waits for its host");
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
        std::string why;
        const HostSettings s = defaultHostSettings(dir, why);
        if (odd.name.find('"') != std::string::npos) {
            check::that(s.command.empty() && contains(why, "the character \"") &&
                            contains(why, "move the simulator"),
                        std::string(odd.what) + ": the host's folder is refused in words: " + why);
            continue;
        }
        const LibraryBinding binding = bindHostedLibrary(dir + "/GlowTileSimDll.dll", s);
        check::that(binding.ok() && plays(binding->functions, binding->functions.init("play")),
                    std::string(odd.what) +
                        ": the host runs the library from there: " + binding.errorOrEmpty());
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
    if (!check::that(process.start(argv, s.environment, why), "the host starts: " + why))
        return;
    const auto deadline = std::chrono::steady_clock::now() + kHostStartLimit;
    auto send = [&](simhost::Writer &request) {
        const auto &bytes = request.message();
        return process.write(bytes.data(), bytes.size(), deadline);
    };
    auto receive = [&](simhost::Kind expected) {
        std::uint8_t header[simhost::kHeaderSize];
        simhost::Kind kind{};
        std::uint32_t length = 0;
        std::vector<std::uint8_t> body;
        if (!process.read(header, sizeof header, deadline) ||
            !simhost::parseHeader(header, kind, length))
            return false;
        body.resize(length);
        return (length == 0 || process.read(body.data(), length, deadline)) && kind == expected;
    };
    simhost::Writer init(simhost::Kind::Init);
    init.text("hang");
    simhost::Writer tick(simhost::Kind::Tick);
    tick.u32(7);
    check::that(receive(simhost::Kind::Started) && receive(simhost::Kind::Hello) && send(init) &&
                    receive(simhost::Kind::Init) && send(tick),
                "the host takes the tick that hangs");
    const std::string how = process.stop();
    check::that(contains(how, "exited"), "the host ended by itself (it " + how + ")");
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
#if !defined(_WIN32)
    testGamePaths();
    testHostFolders();
    testStartWaitsForWine();
    testStartOnItsOwnThread();
#endif
    testHostEndsWithItsFrontEnd();
    return check::finish();
}
