// SPDX-License-Identifier: MIT
// The hosted binding: each table function is one exchange with the host, a tick is one too.
// Any failure of the host stops the game: from then on the calls do nothing and fault() says
// why, until the next GlowTileSimInit starts a fresh host.
#include "simlink/hosted_binding.h"

#include "simhost/host_protocol.h"
#include "simlink/host_process.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

using simhost::Frame;
using simhost::Kind;
using simhost::Reader;
using simhost::Writer;

// Begins with a space because fail() appends it straight to a finished sentence.
const char *const kRestartHint = " The game was stopped; open a game to start the library again.";

// Owns the host process and the pipe protocol spoken with it. It is either usable, with a running
// process and an empty fault_, or stopped. Each failure inside call() stops the process and
// records a fault, and only start(), reached again through restart(), clears it.
class HostClient {
  public:
    HostClient(std::string dllPath, HostSettings settings)
        : dllPath_(std::move(dllPath)), settings_(std::move(settings)) {}

    // Starts the host and reads its greeting; on failure why says what happened.
    bool start(std::string &why) {
        fault_.clear();
        // Works on a copy, so a restart appends the library's path once more to the bare command
        // and not to one that already ends with it.
        std::vector<std::string> argv = settings_.command;
        argv.push_back(dllPath_);
        std::string spawnWhy;
        if (!process_.start(argv, spawnWhy)) {
            why = "the library host could not be started: " + spawnWhy;
            return false;
        }
        Frame hello;
        // One absolute deadline covers the greeting's header and body together, so a host that
        // trickles bytes cannot stretch the limit.
        const auto deadline = std::chrono::steady_clock::now() + settings_.startLimit;
        if (!readFrame(hello, deadline) || hello.kind != Kind::Hello) {
            // Asked before the stop, because both the way of stopping and the wording depend on
            // it. The seconds are a whole-number division: 60'000 ms reads as 60, 1'500 ms would
            // read as 1.
            const bool late = process_.timedOut();
            const std::string how = process_.stop(late);
            why = late ? "the library host did not start within " +
                             std::to_string(settings_.startLimit.count() / 1000) + " seconds"
                       : "the library host ended before it was ready (it " + how + ")";
            return false;
        }
        Reader in(hello.body);
        // The greeting is a 4-byte version, one byte that is 1 when the library was bound, then
        // text up to the end. The version is judged before the flag and the text are used, since
        // another version may lay them out differently.
        const std::uint32_t version = in.u32();
        const bool bound = in.u8() == 1;
        const std::string text = in.rest();
        if (!in.ok() || version != simhost::kProtocolVersion) {
            process_.stop(true);
            why = "the library host is of another version than this program";
            return false;
        }
        // Here the text is the host's own explanation, passed on unchanged. refused_ tells
        // bindHostedLibrary not to wrap it in a sentence of its own.
        if (!bound) {
            process_.stop();
            why = text;
            refused_ = true;
            return false;
        }
        return true;
    }

    // The host ran but could not bind the library; its message says it all.
    bool refused() const { return refused_; }
    bool usable() const { return fault_.empty() && process_.running(); }
    const char *fault() const { return fault_.empty() ? nullptr : fault_.c_str(); }

    // One request and its reply. False (and the game stopped) when anything goes wrong.
    bool call(Writer &request, Kind kind, Frame &reply, const char *function) {
        // After a fault nothing more is sent, so the first fault's text stays until the next
        // start.
        if (!usable())
            return false;
        // Writing the request and reading the whole reply share this limit: with 5'000 ms, a write
        // that takes 1'000 leaves 4'000 for the answer.
        const auto deadline = std::chrono::steady_clock::now() + settings_.callLimit;
        const auto &bytes = request.message();
        if (!process_.write(bytes.data(), bytes.size(), deadline) || !readFrame(reply, deadline)) {
            if (process_.timedOut()) {
                process_.stop(true);
                fail(std::string("The simulation library did not answer ") + function + " within " +
                     std::to_string(settings_.callLimit.count() / 1000) +
                     " seconds, so its host was stopped.");
            } else {
                // The pipe ended without a timeout, so the host went away by itself; stop()
                // supplies the words for how.
                const std::string how = process_.stop();
                fail(std::string("The simulation library's host ended during ") + function +
                     " (it " + how + ").");
            }
            return false;
        }
        // Must come before the kind check, which would report a crash as a senseless answer and
        // lose its text. The text is cut to 400 characters to keep the fault message short.
        if (reply.kind == Kind::Crash) {
            const std::string text = std::string(reply.body.begin(), reply.body.end());
            process_.stop();
            fail(text.substr(0, 400) + " (during " + function + ")");
            return false;
        }
        if (reply.kind != kind)
            return garbage(function);
        return true;
    }

    // For a reply of the wrong kind or length. The host is stopped because bytes left in the pipe
    // would be taken for the start of the next reply. The result is false in each case, so callers
    // can return it directly.
    bool garbage(const char *function) {
        process_.stop(true);
        fail(std::string("The simulation library's host answered ") + function +
             " with something that is no answer, so it was stopped.");
        return false;
    }

    // Restarts a host that has stopped; false when it cannot be started (fault says why).
    bool restart() {
        // A host that still runs is kept, so a second Init goes to the same process and does not
        // load the library anew.
        if (usable())
            return true;
        std::string why;
        if (start(why))
            return true;
        // start() has already cleared the old fault, so a new one is recorded here; otherwise
        // fault() would report nothing.
        fail("The simulation library could not be started again: " + why + ".");
        return false;
    }

    long processId() const { return process_.running() ? process_.processId() : -1; }

  private:
    // False means the time ran out or the pipe ended, which the caller tells apart with
    // timedOut(). A header that cannot be parsed still gives true, with a kind that callers reject
    // by comparing it with the one they expect.
    bool readFrame(Frame &frame, HostProcess::Deadline deadline) {
        std::uint8_t header[simhost::kHeaderSize];
        std::uint32_t length = 0;
        if (!process_.read(header, sizeof header, deadline))
            return false;
        if (!simhost::parseHeader(header, frame.kind, length)) {
            // Garbage on the pipe: the reply cannot be framed; treat it like a wrong answer.
            frame.kind = static_cast<Kind>(0);
            frame.body.clear();
            return true;
        }
        frame.body.resize(length);
        // A frame without a body is complete after its header, so nothing more is read for it.
        return length == 0 || process_.read(frame.body.data(), length, deadline);
    }

    void fail(const std::string &why) { fault_ = why + kRestartHint; }

    std::string dllPath_;
    HostSettings settings_;
    HostProcess process_;
    std::string fault_;
    bool refused_ = false;
};

// The table holds plain functions without a context argument, so they find their client here. They
// use it unchecked: they may be called only after bindHostedLibrary has succeeded, and after a
// second binding an earlier table talks to the new host.
std::unique_ptr<HostClient> host;

// Reads a 4-byte result; a wrong length is garbage.
bool fixedReply(Writer &request, Kind kind, const char *function, std::uint32_t &value) {
    Frame reply;
    // On failure value is left as it was, so callers that start it at 0 return 0 without looking
    // at the result.
    if (!host->call(request, kind, reply, function))
        return false;
    if (reply.body.size() != 4)
        return host->garbage(function);
    value = Reader(reply.body).u32();
    return true;
}

std::uint32_t GLOWTILE_CALL hostedInit(const char *path) {
    // The only table function that restarts a stopped host; the others stay idle until a game is
    // opened again.
    if (!host->restart())
        return 0;
    Writer request(Kind::Init);
    request.text(path ? path : "");
    std::uint32_t handle = 0;
    fixedReply(request, Kind::Init, "GlowTileSimInit", handle);
    return handle;
}

std::int32_t GLOWTILE_CALL hostedExit(std::uint32_t handle) {
    Writer request(Kind::Exit);
    request.u32(handle);
    std::uint32_t result = 0;
    fixedReply(request, Kind::Exit, "GlowTileSimExit", result);
    return static_cast<std::int32_t>(result);
}

// After a fault the game stands still: a tick's worth of pause, no pictures.
constexpr std::uint16_t kStoppedDelay = 20;

std::uint16_t GLOWTILE_CALL hostedStep(std::uint32_t handle) {
    Writer request(Kind::Step);
    request.u32(handle);
    Frame reply;
    if (!host->call(request, Kind::Step, reply, "GlowTileSimStep"))
        return kStoppedDelay;
    if (reply.body.size() != 2) {
        host->garbage("GlowTileSimStep");
        return kStoppedDelay;
    }
    return Reader(reply.body).u16();
}

std::uint16_t GLOWTILE_CALL hostedGetPicture(std::uint32_t handle, std::uint8_t *picture) {
    Writer request(Kind::GetPicture);
    request.u32(handle);
    Frame reply;
    if (!host->call(request, Kind::GetPicture, reply, "GlowTileSimGetPicture"))
        return 0;
    Reader in(reply.body);
    const std::uint16_t result = in.u16();
    // The picture follows only a result other than 0, so the reply is 2 bytes or 2 plus
    // kPictureSize. Any other length fails atEnd(), and the caller's picture is written only after
    // that check.
    const auto bytes = in.bytes(result != 0 ? simhost::kPictureSize : 0);
    if (!in.atEnd()) {
        host->garbage("GlowTileSimGetPicture");
        return 0;
    }
    std::copy(bytes.begin(), bytes.end(), picture);
    return result;
}

std::int32_t GLOWTILE_CALL hostedSetKeyState(std::uint32_t handle, std::uint8_t keys) {
    Writer request(Kind::SetKeyState);
    request.u32(handle).u8(keys);
    std::uint32_t result = 0;
    fixedReply(request, Kind::SetKeyState, "GlowTileSimSetKeyState", result);
    return static_cast<std::int32_t>(result);
}

std::int32_t GLOWTILE_CALL hostedSetSnesKeyState(std::uint32_t handle, std::uint8_t pad,
                                                 std::uint16_t state) {
    Writer request(Kind::SetSnesKeyState);
    request.u32(handle).u8(pad).u16(state);
    std::uint32_t result = 0;
    fixedReply(request, Kind::SetSnesKeyState, "GlowTileSimSetSnesKeyState", result);
    return static_cast<std::int32_t>(result);
}

std::int32_t GLOWTILE_CALL hostedInfo(char *buffer, std::int32_t size) {
    if (!buffer || size <= 0)
        return 0;
    // The host refuses sizes above kMaxInfoSize, so a larger buffer is filled only up to that and
    // its remainder is left untouched.
    const std::int32_t sent = std::min(size, simhost::kMaxInfoSize);
    Writer request(Kind::Info);
    request.u32(static_cast<std::uint32_t>(sent));
    Frame reply;
    if (!host->call(request, Kind::Info, reply, "GlowTileSimInfo"))
        return 0;
    // The host sends back the result and then the whole buffer, whatever the library wrote: for a
    // size of 100 the reply is 104 bytes, and bytes 4 to 103 go to the caller.
    if (reply.body.size() != 4 + static_cast<std::size_t>(sent)) {
        host->garbage("GlowTileSimInfo");
        return 0;
    }
    std::memcpy(buffer, reply.body.data() + 4, static_cast<std::size_t>(sent));
    return static_cast<std::int32_t>(Reader(reply.body).u32());
}

void hostedTick(std::uint32_t handle, int maxSteps, SimTickResult *result) {
    // Set before the call, so that each early return leaves a valid tick that shows nothing and
    // waits kStoppedDelay.
    result->interval = kStoppedDelay;
    result->steps = 0;
    result->pictureCount = 0;
    // Clamped before the cast to one byte: -1 becomes 1, where the cast alone would make it 255.
    // The host also rejects values outside this range and ends.
    maxSteps = std::clamp(maxSteps, 1, kMaxStepsPerTick);
    Writer request(Kind::Tick);
    request.u32(handle).u8(static_cast<std::uint8_t>(maxSteps));
    Frame reply;
    if (!host->call(request, Kind::Tick, reply, "a tick of GlowTileSimStep and GetPicture"))
        return;
    if (!simhost::decodeTickReply(reply.body, maxSteps, *result)) {
        // Half a tick's pictures are worse than none: the game stops with what it showed.
        result->interval = kStoppedDelay;
        // Decoding writes straight into the result, so a failure midway may have left counts
        // behind; they are set back.
        result->steps = 0;
        result->pictureCount = 0;
        host->garbage("a tick of GlowTileSimStep and GetPicture");
    }
}

const char *hostedFault() {
    // Null while there is no fault. The text belongs to the client and is valid only until the
    // next Init or binding changes it.
    return host->fault();
}

#if !defined(_WIN32)
std::string findOnPath(const std::string &name) {
    const char *path = std::getenv("PATH");
    std::string rest = path ? path : "";
    // Takes one directory off the front per round. For "/usr/bin::/bin" it tries /usr/bin, skips
    // the empty entry, which shells read as the current folder, and then tries /bin.
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string dir = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        if (dir.empty())
            continue;
        const std::filesystem::path candidate = std::filesystem::path(dir) / name;
        std::error_code error;
        // The form with an error code does not throw, so an unreadable directory just counts as no
        // match.
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate.string();
    }
    return {};
}
#endif

} // namespace

std::vector<std::string> defaultHostCommand(const std::string &executableDir, std::string &why) {
    const std::string hostProgram =
        (std::filesystem::path(executableDir) / kHostProgramName).string();
    std::error_code error;
    if (!std::filesystem::is_regular_file(hostProgram, error)) {
        why = "the library host " + hostProgram + " is missing";
        return {};
    }
#if defined(_WIN32)
    return {hostProgram};
#else
    const std::string wine = findOnPath("wine");
    if (wine.empty()) {
        why = "it is a 32-bit Windows library, which needs Wine, and wine is not on the path "
              "(on Debian: dpkg --add-architecture i386, apt-get update, then apt-get install "
              "wine wine64 wine32:i386)";
        return {};
    }
    // start() appends the library's path, so the full command is wine, the host program, the
    // library.
    return {wine, hostProgram};
#endif
}

LibraryBinding bindHostedLibrary(const std::string &dllPath, const HostSettings &settings) {
    // The earlier client is destroyed by this assignment, before the new one starts its process.
    host = std::make_unique<HostClient>(dllPath, settings);
    std::string why;
    if (!host->start(why)) {
        // Read before the reset, which destroys the client that holds it. The reset also makes
        // hostedLibraryProcessId() give -1 after a failed binding.
        const bool refused = host->refused();
        host.reset();
        if (refused)
            return failure(why);
        return failure("The simulation library GlowTileSimDll at " + dllPath +
                       " could not be used: " + why + ".");
    }
    // Matched to the table's fields by position, so this order must follow the declaration of
    // SimFunctions.
    const SimFunctions functions = {hostedInit,       hostedExit,        hostedStep,
                                    hostedGetPicture, hostedSetKeyState, hostedSetSnesKeyState,
                                    hostedInfo,       hostedTick,        hostedFault};
    return BoundLibrary{functions, dllPath, true};
}

long hostedLibraryProcessId() {
    return host ? host->processId() : -1;
}
