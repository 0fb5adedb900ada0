// SPDX-License-Identifier: MIT
// The hosted library: each of its functions is one exchange with the host, a tick is one too.
// Any failure of the host stops the game: from then on the calls do nothing and fault() says
// why, until the next GlowTileSimInit starts a fresh host.
#include "frontend/simlink/hosted_binding.h"

#include "frontend/simlink/host_process.h"
#include "frontend/simproto/host_protocol.h"
#include "frontend/simproto/library_path.h"
#if defined(_WIN32)
#include "frontend/simlink/windows_paths.h"
#else
#include "frontend/simlink/wine_prefix.h"
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {
using simproto::Kind;
using simproto::Message;
using simproto::Reader;
using simproto::Writer;

const char *const kRestartHint = " The game was stopped; open a game to start the library again.";

} // namespace

class HostClient {
  public:
    HostClient(std::string dllPath, HostSettings settings)
        : dllPath_(std::move(dllPath)), settings_(std::move(settings)) {}

    // A start from now on may run; the one before was cancelled or is over.
    void allowStart() { cancelled_ = false; }
    // Ends a start still waiting for the host (from another thread): the program is closing.
    void cancelStart() {
        cancelled_ = true;
        if (const long pid = startingPid_.load(); pid > 0)
            HostProcess::kill(pid);
    }

    // Starts the host and reads its greeting, or says what happened.
    Expected<void, std::string> start() {
        std::string why;
        if (startAndGreet(why))
            return {};
        return failure(why);
    }

    bool startAndGreet(std::string &why) {
        fault_.clear();
        broken_ = false;
        std::vector<std::string> argv = settings_.command;
        argv.push_back(dllPath_);
        if (!settings_.beforeStart.empty())
            runToEnd(settings_.beforeStart, settings_.environment);
        std::string spawnWhy;
        if (!process_.start(argv, settings_.environment, spawnWhy)) {
            why = "the library host could not be started: " + spawnWhy;
            return false;
        }
        startingPid_ = process_.processId();
        if (cancelled_)
            HostProcess::kill(process_.processId());
        Message hello;
        const bool greeted = awaitHello(hello, why);
        startingPid_ = -1;
        if (!greeted)
            return false;
        Reader in(hello.body);
        const std::uint32_t version = in.u32();
        const bool bound = in.u8() == 1;
        const std::string text = in.rest();
        if (!in.ok() || version != simproto::kProtocolVersion) {
            process_.stop(true);
            why = "the library host is of another version than this program";
            return false;
        }
        if (!bound) {
            process_.stop();
            why = text;
            refused_ = true;
            return false;
        }
        return true;
    }

    // The host's first words, Started (it runs) and then Hello. Until it runs, Wine may still
    // be preparing its prefix, which has no fixed length: the wait ends only once Wine has
    // made no progress for the whole start limit. From Started on, loading the library has
    // the start limit.
    bool awaitHello(Message &hello, std::string &why) {
        using Clock = std::chrono::steady_clock;
        const auto slice = settings_.progressInterval;
        bool began = !settings_.progress;
        bool sawStarted = false;
        auto deadline = Clock::now() + settings_.startLimit;
        std::uint64_t lastProgress = began ? 0 : settings_.progress(process_.processId());
        for (;;) {
            if (!began && !process_.readable(Clock::now() + slice)) {
                const std::uint64_t progress = settings_.progress(process_.processId());
                if (progress != lastProgress) {
                    lastProgress = progress;
                    deadline = Clock::now() + settings_.startLimit;
                } else if (Clock::now() >= deadline) {
                    process_.stop(true);
                    why = "Wine made no progress for " + seconds(settings_.startLimit) +
                          " while it started the library host";
                    return false;
                }
                continue;
            }
            if (!readMessage(hello, deadline)) {
                const bool late = process_.timedOut();
                const std::string how = process_.stop(late);
                why = late ? "the library host did not load the library within " +
                                 seconds(settings_.startLimit)
                           : "the library host ended before it was ready (it " + how + ")" +
                                 lastLineOrHint(process_.lastWords());
                return false;
            }
            if (hello.kind == Kind::Started && hello.body.empty() && !sawStarted) {
                sawStarted = began = true;
                deadline = Clock::now() + settings_.startLimit;
                continue;
            }
            if (hello.kind == Kind::Hello)
                return true;
            process_.stop(true);
            why = "the library host greeted with something that is no greeting";
            return false;
        }
    }

    // The last line the host wrote for a person (Wine refusing a prefix that is not the user's,
    // say), to go with the message: ": ..." or nothing.
    // The library's last line as a sentence of its own, or nothing when it said nothing.
    static std::string lastWordsSentence(const std::string &words) {
        const std::string line = lastLine(words);
        return line.empty() ? line : " Its last words:" + line.substr(1) + ".";
    }

    // Wine is kept quiet (WINEDEBUG=-all): when it said nothing, the user hears how to make it
    // say why.
    static std::string lastLineOrHint(const std::string &words) {
        std::string line = lastLine(words);
#if !defined(_WIN32)
        if (line.empty())
            line = "; Wine said nothing: started with WINEDEBUG=err+all in the environment it "
                   "tells its reason";
#endif
        return line;
    }

    static std::string lastLine(std::string words) {
        while (!words.empty() && std::isspace(static_cast<unsigned char>(words.back())))
            words.pop_back();
        words.erase(0, words.find_last_of('\n') + 1);
        if (words.size() > 400)
            words = words.substr(0, 400) + "...";
        return words.empty() ? std::string() : ": " + words;
    }

    // "5 seconds" (or "250 ms" for the tests' short limits).
    static std::string seconds(std::chrono::milliseconds limit) {
        return limit.count() % 1000 == 0 ? std::to_string(limit.count() / 1000) + " seconds"
                                         : std::to_string(limit.count()) + " ms";
    }

    // The host ran but could not bind the library; its message says it all.
    bool refused() const {
        return refused_;
    }
    bool usable() const {
        return fault_.empty() && process_.running();
    }

    // A game that cannot be handed to the library stops like a faulted one, but the host is
    // fine and serves the next game.
    void refuseGame(const std::string &path, const std::string &why) {
        fault_ = "The game " + path +
                 " cannot be handed to the Windows simulation library: " + why + ".";
    }
    const char *fault() const {
        return fault_.empty() ? nullptr : fault_.c_str();
    }

    // One request and its reply. False (and the game stopped) when anything goes wrong.
    bool call(Writer &request, Kind kind, Message &reply, const char *function) {
        if (!usable())
            return false;
        const auto deadline = std::chrono::steady_clock::now() + settings_.callLimit;
        const auto &bytes = request.message();
        if (!process_.write(bytes.data(), bytes.size(), deadline) || !readReply(reply, deadline)) {
            if (process_.timedOut()) {
                process_.stop(true);
                fail(std::string("The simulation library did not answer ") + function + " within " +
                     seconds(settings_.callLimit) + ", so its host was stopped.");
            } else {
                const std::string how = process_.stop();
                // The host never exits by itself while a call runs: the library ended it. Its
                // last words often say why it gave up.
                const bool exited = how.rfind("exited with status ", 0) == 0;
                fail(std::string("The simulation library's host ended during ") + function +
                     " (it " + how + ")" +
                     (exited ? ": the library ended its process itself (ExitProcess, exit, or the "
                               "abort() of a C runtime of its own)"
                             : "") +
                     "." + lastWordsSentence(process_.lastWords()));
            }
            return false;
        }
        if (reply.kind == Kind::Crash) {
            const std::string text = std::string(reply.body.begin(), reply.body.end());
            process_.stop();
            fail(text.substr(0, 400) + " (during " + function + ")");
            return false;
        }
        if (reply.kind != kind && !(kind == Kind::Init && reply.kind == Kind::Refused))
            return garbage(function);
        return true;
    }

    bool garbage(const char *function) {
        broken_ = true;
        process_.stop(true);
        fail(std::string("The simulation library's host answered ") + function +
             " with something that is no answer, so it was stopped.");
        return false;
    }

    // Restarts a host that has stopped; false when it cannot be started (fault says why).
    bool restart() {
        if (!broken_ && process_.running()) {
            fault_.clear();
            return true;
        }
        const Expected<void, std::string> started = start();
        if (started)
            return true;
        fail("The simulation library could not be started again: " + started.error() + ".");
        return false;
    }

    long processId() const {
        return process_.running() ? process_.processId() : -1;
    }
    void setOwnWindowListener(OwnWindowChanged listener) {
        ownWindow_ = std::move(listener);
    }
    const std::string &dllPath() const {
        return dllPath_;
    }
    const HostSettings &settings() const {
        return settings_;
    }

  private:
    // A call's reply. Before it the host may say that the library waits in a window of its
    // own (a message box for the user): it is not hung then, and no limit applies until the
    // window goes, when the call has the whole limit again.
    bool readReply(Message &reply, HostProcess::Deadline deadline) {
        for (;;) {
            const bool read = readMessage(reply, deadline);
            if (!read || reply.kind != Kind::Window || reply.body.size() != 1) {
                // The reply, or the call's end without one, ends any wait in the window.
                showOwnWindow(false);
                return read;
            }
            const auto now = std::chrono::steady_clock::now();
            deadline = reply.body[0] == 1 ? now + kNoLimit : now + settings_.callLimit;
            showOwnWindow(reply.body[0] == 1);
        }
    }

    // A day: as good as none, and still a deadline that every wait can count to.
    static constexpr std::chrono::hours kNoLimit{24};

    bool readMessage(Message &message, HostProcess::Deadline deadline) {
        std::uint8_t header[simproto::kHeaderSize];
        std::uint32_t length = 0;
        if (!process_.read(header, sizeof header, deadline))
            return false;
        if (!simproto::parseHeader(header, message.kind, length)) {
            // Garbage on the pipe: the reply cannot be framed; treat it like a wrong answer.
            message.kind = static_cast<Kind>(0);
            message.body.clear();
            return true;
        }
        message.body.resize(length);
        return length == 0 || process_.read(message.body.data(), length, deadline);
    }

    void fail(const std::string &why) {
        broken_ = true;
        fault_ = why + kRestartHint;
    }

    void showOwnWindow(bool shown) {
        if (shown == ownWindowShown_)
            return;
        ownWindowShown_ = shown;
        if (ownWindow_)
            ownWindow_(shown);
    }

    std::string dllPath_;
    HostSettings settings_;
    HostProcess process_;
    std::string fault_;
    bool refused_ = false;
    // The host must be started afresh before the next game.
    bool broken_ = false;
    std::atomic<long> startingPid_{-1};
    std::atomic<bool> cancelled_{false};
    OwnWindowChanged ownWindow_;
    bool ownWindowShown_ = false;
};

namespace {

// After a fault the game stands still: a tick's worth of pause, no pictures.
constexpr std::uint16_t kStoppedDelay = 20;

// The path as the host can use it: under Wine the host's current folder is not ours to rely
// on, so a relative path is made absolute here (the empty path stays empty).
std::string pathForHost(const char *path) {
    std::string given = path ? path : "";
#if !defined(_WIN32)
    if (!given.empty() && given[0] != '/' && given.size() <= simproto::kMaxHandedPath) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(given, error);
        if (!error)
            given = absolute.string();
    }
#endif
    return given;
}

#if !defined(_WIN32)
std::string findOnPath(const std::string &name) {
    const char *path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string dir = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        if (dir.empty())
            continue;
        const std::filesystem::path candidate = std::filesystem::path(dir) / name;
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate.string();
    }
    return {};
}
#endif

} // namespace

Expected<std::vector<std::string>, std::string>
defaultHostCommand(const std::string &executableDir) {
#if defined(_WIN32)
    const std::filesystem::path hostFile =
        std::filesystem::path(wideFromUtf8(executableDir)) / kHostProgramName;
    const std::string hostProgram = utf8FromWide(hostFile.wstring());
#else
    const std::filesystem::path hostFile = std::filesystem::path(executableDir) / kHostProgramName;
    const std::string hostProgram = hostFile.string();
#endif
    std::error_code error;
    if (!std::filesystem::is_regular_file(hostFile, error)) {
        return failure("the library host " + hostProgram +
                       " is missing: a 32-bit Windows library runs in it, beside the program; "
#if defined(_WIN32)
                       "put glowtile-simhost.exe from the release beside the program"
#else
                       "a build makes it where mingw-w64 is installed (on Debian: apt-get "
                       "install g++-mingw-w64-i686-posix, then build again), and the package "
                       "installs it"
#endif
        );
    }
#if defined(_WIN32)
    return std::vector<std::string>{hostProgram};
#else
    // Wine hands the host's own path to Windows as it is, and Windows file names cannot hold
    // these characters: Wine then cannot even open the program.
    const auto bad = std::find_if(hostProgram.begin(), hostProgram.end(), [](char c) {
        return static_cast<unsigned char>(c) < 32 || std::strchr("\"*?<>|\\", c) != nullptr;
    });
    if (bad != hostProgram.end()) {
        const std::string what = static_cast<unsigned char>(*bad) < 32
                                     ? std::string("a control character")
                                     : std::string("the character ") + *bad;
        return failure("the library host " + hostProgram +
                       " cannot be started through Wine: its path holds " + what +
                       ", which Windows file names cannot hold; move the simulator to a folder "
                       "without it");
    }
    const std::string wine = findOnPath("wine");
    if (wine.empty()) {
        return failure(
            std::string("it is a 32-bit Windows library, which needs Wine, and wine is not on "
                        "the path (on Debian: dpkg --add-architecture i386, apt-get update, then "
                        "apt-get install wine wine64 wine32:i386)"));
    }
    if (const std::string refusal = wine32Refusal(wine); !refusal.empty())
        return failure(refusal);
    return std::vector<std::string>{wine, hostProgram};
#endif
}

Expected<HostSettings, std::string> defaultHostSettings(const std::string &executableDir) {
    Expected<std::vector<std::string>, std::string> command = defaultHostCommand(executableDir);
    if (!command)
        return failure(command.error());
    HostSettings settings;
    settings.command = std::move(*command);
#if !defined(_WIN32)
    if (const std::string refusal = winePrefixRefusal(); !refusal.empty())
        return failure(refusal);
    const std::string prefix = simulatorWinePrefix();
    if (prefix.empty())
        return failure(std::string(
            "there is no folder for its Wine prefix: neither GLOWTILE_WINEPREFIX, XDG_DATA_HOME "
            "nor HOME is set to an absolute path"));
    // Wine makes the prefix's contents, but not the folders above it; and it says only that
    // it cannot change to a folder it cannot use.
    if (const std::string refusal = winePrefixFolderRefusal(prefix); !refusal.empty())
        return failure(refusal);
    settings.environment = wineEnvironment(prefix);
    settings.preparing = winePrefixIsNew(prefix);
    settings.progress = [prefix](long hostPid) { return wineProgress(hostPid, prefix); };
    // Beside wine, as Debian installs them.
    const std::string server =
        (std::filesystem::path(settings.command[0]).parent_path() / "wineserver").string();
    std::error_code error;
    if (std::filesystem::exists(server, error))
        settings.beforeStart = {server, "-p" + std::to_string(kWineServerLingerSeconds)};
#endif
    return settings;
}

std::string libraryStartNote(const HostSettings &settings) {
    return settings.preparing
               ? "Preparing Wine for the Windows library: this happens once and takes a while"
               : "Starting the Windows library";
}

HostedLibrary::HostedLibrary(std::string dllPath, HostSettings settings)
    : host_(std::make_unique<HostClient>(std::move(dllPath), std::move(settings))) {}

HostedLibrary::~HostedLibrary() = default;

Expected<void, std::string> HostedLibrary::start() {
    return host_->start();
}

bool HostedLibrary::refused() const {
    return host_->refused();
}

void HostedLibrary::allowStart() {
    host_->allowStart();
}

void HostedLibrary::cancelStart() {
    host_->cancelStart();
}

const std::string &HostedLibrary::dllPath() const {
    return host_->dllPath();
}

const HostSettings &HostedLibrary::settings() const {
    return host_->settings();
}

long HostedLibrary::processId() const {
    return host_->processId();
}

void HostedLibrary::setOwnWindowListener(OwnWindowChanged listener) {
    host_->setOwnWindowListener(std::move(listener));
}

const char *HostedLibrary::fault() const {
    return host_->fault();
}

// Reads a 4-byte result; a wrong length is garbage.
bool HostedLibrary::fixedReply(Writer &request, Kind kind, const char *function,
                               std::uint32_t &value) {
    Message reply;
    if (!host_->call(request, kind, reply, function))
        return false;
    if (reply.body.size() != 4)
        return host_->garbage(function);
    value = Reader(reply.body).u32();
    return true;
}

std::uint32_t HostedLibrary::init(const char *path) {
    if (!host_->restart())
        return 0;
    const std::string handed = pathForHost(path);
    if (handed.size() > simproto::kMaxHandedPath) {
        host_->refuseGame(handed.substr(0, 60) + "...", simproto::pathTooLongReason(handed.size()));
        return 0;
    }
    Writer request(Kind::Init);
    request.text(handed);
    Message reply;
    if (!host_->call(request, Kind::Init, reply, "GlowTileSimInit"))
        return 0;
    if (reply.kind == Kind::Refused) {
        host_->refuseGame(handed, std::string(reply.body.begin(), reply.body.end()).substr(0, 600));
        return 0;
    }
    if (reply.body.size() != 4) {
        host_->garbage("GlowTileSimInit");
        return 0;
    }
    return Reader(reply.body).u32();
}

std::int32_t HostedLibrary::exit(std::uint32_t handle) {
    Writer request(Kind::Exit);
    request.u32(handle);
    std::uint32_t result = 0;
    fixedReply(request, Kind::Exit, "GlowTileSimExit", result);
    return static_cast<std::int32_t>(result);
}

std::uint16_t HostedLibrary::step(std::uint32_t handle) {
    Writer request(Kind::Step);
    request.u32(handle);
    Message reply;
    if (!host_->call(request, Kind::Step, reply, "GlowTileSimStep"))
        return kStoppedDelay;
    if (reply.body.size() != 2) {
        host_->garbage("GlowTileSimStep");
        return kStoppedDelay;
    }
    return Reader(reply.body).u16();
}

std::uint16_t HostedLibrary::getPicture(std::uint32_t handle, std::uint8_t *picture) {
    Writer request(Kind::GetPicture);
    request.u32(handle);
    Message reply;
    if (!host_->call(request, Kind::GetPicture, reply, "GlowTileSimGetPicture"))
        return 0;
    Reader in(reply.body);
    const std::uint16_t result = in.u16();
    const auto bytes = in.bytes(result != 0 ? kLedCount : 0);
    if (!in.atEnd()) {
        host_->garbage("GlowTileSimGetPicture");
        return 0;
    }
    std::copy(bytes.begin(), bytes.end(), picture);
    return result;
}

std::int32_t HostedLibrary::setKeyState(std::uint32_t handle, std::uint8_t keys) {
    Writer request(Kind::SetKeyState);
    request.u32(handle).u8(keys);
    std::uint32_t result = 0;
    fixedReply(request, Kind::SetKeyState, "GlowTileSimSetKeyState", result);
    return static_cast<std::int32_t>(result);
}

std::int32_t HostedLibrary::setSnesKeyState(std::uint32_t handle, std::uint8_t pad,
                                            std::uint16_t state) {
    Writer request(Kind::SetSnesKeyState);
    request.u32(handle).u8(pad).u16(state);
    std::uint32_t result = 0;
    fixedReply(request, Kind::SetSnesKeyState, "GlowTileSimSetSnesKeyState", result);
    return static_cast<std::int32_t>(result);
}

std::int32_t HostedLibrary::info(char *buffer, std::int32_t size) {
    if (!buffer || size <= 0)
        return 0;
    const std::int32_t sent = std::min(size, simproto::kMaxInfoSize);
    Writer request(Kind::Info);
    request.u32(static_cast<std::uint32_t>(sent));
    Message reply;
    if (!host_->call(request, Kind::Info, reply, "GlowTileSimInfo"))
        return 0;
    if (reply.body.size() != 4 + static_cast<std::size_t>(sent)) {
        host_->garbage("GlowTileSimInfo");
        return 0;
    }
    std::memcpy(buffer, reply.body.data() + 4, static_cast<std::size_t>(sent));
    return static_cast<std::int32_t>(Reader(reply.body).u32());
}

void HostedLibrary::tick(std::uint32_t handle, int maxSteps, SimTickResult &result,
                         const PictureArrived &arrived) {
    result.interval = kStoppedDelay;
    result.steps = 0;
    result.pictureCount = 0;
    if (oneCallAtATime_) {
        if (host_->usable())
            SimLibrary::tick(handle, maxSteps, result, arrived);
        return;
    }
    maxSteps = std::clamp(maxSteps, 1, kMaxStepsPerTick);
    Writer request(Kind::Tick);
    request.u32(handle).u8(static_cast<std::uint8_t>(maxSteps));
    Message reply;
    if (!host_->call(request, Kind::Tick, reply, "a tick of GlowTileSimStep and GetPicture"))
        return;
    if (!simproto::decodeTickReply(reply.body, maxSteps, result)) {
        // Half a tick's pictures are worse than none: the game stops with what it showed.
        result.interval = kStoppedDelay;
        result.steps = 0;
        result.pictureCount = 0;
        host_->garbage("a tick of GlowTileSimStep and GetPicture");
    }
}

void HostedLibrary::stretch(std::uint32_t handle, const SimStretchLimits &limits,
                            SimStretchResult &result, const StretchEnough &enough) {
    result.ticks = 0;
    if (oneCallAtATime_) {
        if (host_->usable())
            SimLibrary::stretch(handle, limits, result, enough);
        return;
    }
    Writer request(Kind::Stretch);
    request.u32(handle);
    simproto::encodeStretchLimits(limits, request);
    Message reply;
    if (!host_->call(request, Kind::Stretch, reply, "a stretch of GlowTileSimStep and GetPicture"))
        return;
    if (!simproto::decodeStretchReply(reply.body, limits, result)) {
        // As with a tick: none of it counts, the game stops with what it showed.
        result.ticks = 0;
        host_->garbage("a stretch of GlowTileSimStep and GetPicture");
    }
}

Expected<BoundLibrary, std::string> bindHostedLibrary(const std::string &dllPath,
                                                      const HostSettings &settings) {
    auto library = std::make_shared<HostedLibrary>(dllPath, settings);
    const Expected<void, std::string> started = library->start();
    if (!started) {
        if (library->refused())
            return failure(started.error());
        return failure("The simulation library GlowTileSimDll at " + dllPath +
                       " could not be used: " + started.error() + ".");
    }
    return BoundLibrary{library, dllPath, true, false, library};
}

LibraryStartTask::LibraryStartTask(std::shared_ptr<HostedLibrary> library,
                                   std::function<void()> done)
    : library_(std::move(library)) {
    library_->allowStart();
    thread_ = std::thread([this, done = std::move(done)] {
        const Expected<void, std::string> started = library_->start();
        if (started)
            result_.emplace();
        else if (library_->refused())
            result_.emplace(failure(started.error()));
        else
            result_.emplace(failure("The simulation library GlowTileSimDll at " +
                                    library_->dllPath() + " could not be used: " + started.error() +
                                    "."));
        finished_ = true;
        if (done)
            done();
    });
}

LibraryStartTask::~LibraryStartTask() {
    cancel();
    thread_.join();
}

void LibraryStartTask::cancel() {
    if (!finished_)
        library_->cancelStart();
}
