// SPDX-License-Identifier: MIT
// glowtile-display: stands in for the USB display device and its driver, so that the
// simulator's display output can be watched in a terminal and recorded without the hardware.
#include "standins/display-standin/device_folder.h"
#include "standins/display-standin/device_socket.h"
#include "standins/display-standin/display_server.h"
#include "standins/standin-cli/tool_options.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

using namespace standin;

namespace {

constexpr const char *kSocketName = "GtUsb0";

constexpr unsigned kMaxReplyDelayMs = 60000;

constexpr cli::OptionSpec kOptions[] = {
    {"quiet", "", "do not draw the frames"},
    {"dir", "DIR", "use DIR as the device folder instead of the default"},
    {"record", "FILE", "write every frame received (260 bytes each, in order) to FILE"},
    {"reply-delay-ms", "MS",
     "answer each request only after MS milliseconds (0 to 60000),\nlike a slow driver"},
};
enum OptionIndex : std::size_t { kQuiet, kDir, kRecord, kReplyDelay };

constexpr cli::ToolSpec kTool{
    "glowtile-display", "[OPTION]...",
    "Stands in for the GLOWtile display device: listens on the device socket GtUsb0 and\n"
    "shows every frame the simulator sends in the terminal. Ctrl-C ends it.",
    kOptions,
    "The device folder is $XDG_RUNTIME_DIR when it is an absolute path, else glowtile-UID in\n"
    "$TMPDIR or /tmp. The counts of frames, end-of-frames, refused requests and opens are\n"
    "printed at the end.\n"
    "Exit status: 0 after a clean end, 1 when the device cannot be served (an unsafe device\n"
    "folder, another stand-in on the socket, a record file that cannot be written), 2 for a\n"
    "bad command line."};

struct Options {
    bool quiet = false;
    std::optional<std::string> dir;
    std::optional<std::string> record;
    unsigned replyDelayMs = 0;
};

// An empty string when the options were read, else why not.
std::string takeOptions(const cli::ParsedCommandLine &commandLine, Options &options) {
    for (const cli::GivenOption &given : commandLine.options) {
        switch (given.index) {
        case kQuiet:
            options.quiet = true;
            break;
        case kDir:
            options.dir = given.value;
            break;
        case kRecord:
            options.record = given.value;
            break;
        case kReplyDelay: {
            const std::optional<std::uint64_t> delay =
                cli::parseNumber(given.value, kMaxReplyDelayMs);
            if (!delay) {
                return "option '--reply-delay-ms' takes a whole number of milliseconds from 0 "
                       "to " +
                       std::to_string(kMaxReplyDelayMs) + ", not '" + given.value + "'";
            }
            options.replyDelayMs = static_cast<unsigned>(*delay);
            break;
        }
        default:
            break;
        }
    }
    if (!commandLine.operands.empty()) {
        return "unexpected argument '" + commandLine.operands.front() + "'";
    }
    return {};
}

volatile std::sig_atomic_t stopRequested = 0;
int wakeWriteFd = -1;

extern "C" void onStopSignal(int) {
    const int savedErrno = errno;
    stopRequested = 1;
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = write(wakeWriteFd, &byte, 1);
    errno = savedErrno;
}

// Returns the read end of a pipe that becomes readable when SIGINT or SIGTERM arrives.
int installStopSignals() {
    int fds[2];
    if (pipe(fds) != 0) {
        return -1;
    }
    for (const int fd : fds) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    wakeWriteFd = fds[1];
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A terminal or pipe that went away must not end the program before it cleans up.
    signal(SIGPIPE, SIG_IGN);
    return fds[0];
}

int fail(const std::string &message) {
    std::fprintf(stderr, "glowtile-display: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    const cli::ParsedCommandLine commandLine = cli::parseCommandLine(kTool, argc, argv);
    if (const int status = cli::answerCommandLine(kTool, commandLine, stdout, stderr);
        status >= 0) {
        return status;
    }
    Options options;
    if (const std::string problem = takeOptions(commandLine, options); !problem.empty()) {
        return cli::usageError(kTool, problem, stderr);
    }

    const DeviceFolder folder = prepareDeviceFolder(options.dir);
    if (folder.path.empty()) {
        return fail(folder.error);
    }
    std::ofstream record;
    if (options.record) {
        record.open(*options.record, std::ios::binary | std::ios::trunc);
        if (!record) {
            return fail("cannot write " + *options.record + ": " + std::strerror(errno));
        }
    }
    const int wakeFd = installStopSignals();
    if (wakeFd < 0) {
        return fail(std::string("cannot create a pipe: ") + std::strerror(errno));
    }

    DeviceSocket socket;
    std::string error;
    const std::string socketPath = folder.path + "/" + kSocketName;
    if (!socket.listenOn(socketPath, error)) {
        return fail(error);
    }
    std::fprintf(stderr, "glowtile-display: listening on %s\n", socketPath.c_str());

    DisplayServer server(socket.fd(), options.quiet ? nullptr : stdout,
                         options.record ? &record : nullptr);
    server.setReplyDelay(std::chrono::milliseconds(options.replyDelayMs));
    server.run(stopRequested, wakeFd);
    socket.remove();

    const ServerCounts &counts = server.counts();
    std::printf("frames %u, end-of-frames %u, refused requests %u, opens %u\n", counts.frames,
                counts.endOfFrames, counts.refusedRequests, counts.opens);
    if (record.is_open() && !record.flush()) {
        return fail("cannot write " + *options.record);
    }
    return 0;
}
