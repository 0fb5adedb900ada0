// SPDX-License-Identifier: MIT
// glowtile-display: stands in for the USB display device and its driver, so that the
// simulator's display output can be watched in a terminal and recorded without the hardware.
#include "display-standin/device_folder.h"
#include "display-standin/device_socket.h"
#include "display-standin/display_server.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

using namespace standin;

namespace {

constexpr const char *kSocketName = "GtUsb0";

constexpr const char *kUsage =
    "Usage: glowtile-display [--quiet] [--dir DIR] [--record FILE] [--reply-delay-ms MS]\n"
    "Stands in for the GLOWtile display device: listens on the device socket GtUsb0 and\n"
    "shows every frame the simulator sends in the terminal.\n"
    "  --quiet        do not draw the frames\n"
    "  --dir DIR      use DIR as the device folder instead of the default\n"
    "  --record FILE  write every frame received (260 bytes each, in order) to FILE\n"
    "  --reply-delay-ms MS\n"
    "                 answer each request only after MS milliseconds (0 to 60000), like a\n"
    "                 slow driver\n"
    "  --help         show this text\n"
    "The counts of frames, end-of-frames, refused requests and opens are printed at the end.\n";

struct Options {
    bool quiet = false;
    bool help = false;
    std::optional<std::string> dir;
    std::optional<std::string> record;
    unsigned replyDelayMs = 0;
};

constexpr unsigned kMaxReplyDelayMs = 60000;

// A whole decimal number up to kMaxReplyDelayMs, or nothing.
std::optional<unsigned> parseDelay(std::string_view text) {
    // Five digits reach at most 99999, so the sum below cannot overflow; the limit is checked
    // afterwards. Leading zeros count towards the length: 00005 gives 5, 000005 is refused.
    if (text.empty() || text.size() > 5) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > kMaxReplyDelayMs) {
        return std::nullopt;
    }
    return value;
}

// Returns nothing, after a message on stderr, when the arguments are not understood.
std::optional<Options> parseOptions(int argc, char **argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--quiet") {
            options.quiet = true;
        } else if (argument == "--help") {
            options.help = true;
        } else if ((argument == "--dir" || argument == "--record") && i + 1 < argc) {
            (argument == "--dir" ? options.dir : options.record) = argv[++i];
        } else if (argument == "--reply-delay-ms" && i + 1 < argc && parseDelay(argv[i + 1])) {
            // The condition has already parsed this value, so the dereference holds. With a
            // missing or bad value the index has not moved, and the message below names the
            // option, not its value.
            options.replyDelayMs = *parseDelay(argv[++i]);
        } else {
            std::fprintf(stderr, "glowtile-display: unexpected argument '%s'\n%s", argv[i], kUsage);
            return std::nullopt;
        }
    }
    return options;
}

// Written by the signal handler while the program runs, hence the volatile sig_atomic_t.
volatile std::sig_atomic_t stopRequested = 0;
int wakeWriteFd = -1;

// Uses only what a signal handler may: a flag and write(). The flag is set before the byte goes
// out, so a reader woken by the pipe finds it set. errno is restored because the signal may land
// between a failed call and the check of its error.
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
    // A full pipe must not block the handler. The byte it then fails to write is not missed, since
    // a full pipe is readable already.
    for (const int fd : fds) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    // Set before the handlers are installed, as the first signal may arrive at once and the
    // handler writes to this descriptor.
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
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        return 2;
    }
    // Reached only when every argument was understood: --help beside an unknown option still exits
    // with 2.
    if (options->help) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    const DeviceFolder folder = prepareDeviceFolder(options->dir);
    if (folder.path.empty()) {
        return fail(folder.error);
    }
    std::ofstream record;
    if (options->record) {
        // Opened before the socket exists, so an unwritable file ends the program with nothing to
        // remove. An earlier recording of the same name is emptied.
        record.open(*options->record, std::ios::binary | std::ios::trunc);
        if (!record) {
            return fail("cannot write " + *options->record + ": " + std::strerror(errno));
        }
    }
    // Comes before listening: a signal during the setup is kept in the flag and the pipe instead
    // of ending the process with the socket left behind.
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

    DisplayServer server(socket.fd(), options->quiet ? nullptr : stdout,
                         options->record ? &record : nullptr);
    server.setReplyDelay(std::chrono::milliseconds(options->replyDelayMs));
    server.run(stopRequested, wakeFd);
    socket.remove();

    const ServerCounts &counts = server.counts();
    std::printf("frames %u, end-of-frames %u, refused requests %u, opens %u\n", counts.frames,
                counts.endOfFrames, counts.refusedRequests, counts.opens);
    // Buffered frames may fail to reach the file only now, and an earlier write error still shows
    // in the stream's state. The counts are printed by then; only the exit status changes to 1.
    if (record.is_open() && !record.flush()) {
        return fail("cannot write " + *options->record);
    }
    return 0;
}
