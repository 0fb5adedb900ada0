// SPDX-License-Identifier: MIT
// The fuzz entry point for what a driver may send back: each input is a series of replies, each
// read both by the reply reader alone and by the POSIX link over a socket pair, and both must
// agree, copy exactly the bytes they may and touch nothing else.
//
// Input: records of [output length][packet length][packet bytes], lengths one byte each.
#include "frontend/device/device_link.h"
#include "frontend/device/driver_reply.h"
#include "frontend/device/platform_device_link.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::uint8_t kUntouched = 0xEE;
constexpr std::size_t kMaxRecords = 16;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The reader alone: the status from the first four bytes, then as many output bytes as fit.
DriverReply checkReader(std::span<const std::uint8_t> packet, std::size_t outputLength) {
    std::vector<std::uint8_t> output(outputLength, kUntouched);
    const DriverReply reply = readDriverReply(packet, output);
    check(reply.complete == (packet.size() >= kStatusSize));
    std::size_t copied = 0;
    if (reply.complete) {
        const std::uint32_t status = packet[0] | packet[1] << 8 | packet[2] << 16 |
                                     static_cast<std::uint32_t>(packet[3]) << 24;
        check(reply.status == status);
        copied = std::min(packet.size() - kStatusSize, outputLength);
        check(std::equal(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(copied),
                         packet.begin() + kStatusSize));
    }
    check(reply.outputLength == copied);
    check(std::all_of(output.begin() + static_cast<std::ptrdiff_t>(copied), output.end(),
                      [](std::uint8_t b) { return b == kUntouched; }));
    check(describeFailedReply(reply).empty() == reply.succeeded());
    return reply;
}

// The link: the reply already waits on the socket, so the request never has to wait for it.
void checkLink(DeviceLink &link, std::span<const std::uint8_t> packet, std::size_t outputLength,
               const DriverReply &expected) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
        return;
    }
    if (send(fds[1], packet.data(), packet.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(packet.size())) {
        std::vector<std::uint8_t> output(outputLength, kUntouched);
        const bool ok =
            link.deviceIoControl(fds[0], 0x00220040, nullptr, 0,
                                 outputLength > 0 ? output.data() : nullptr, outputLength);
        check(ok == expected.succeeded());
        check(ok || !link.lastError().empty());
        std::vector<std::uint8_t> want(outputLength, kUntouched);
        readDriverReply(packet, want);
        check(output == want);
    }
    close(fds[0]);
    close(fds[1]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const std::unique_ptr<DeviceLink> link = makePlatformDeviceLink();
    std::span<const std::uint8_t> rest(data, size);
    for (std::size_t record = 0; record < kMaxRecords && rest.size() >= 2; ++record) {
        const std::size_t outputLength = rest[0];
        const std::size_t packetLength = std::min<std::size_t>(rest[1], rest.size() - 2);
        const std::span<const std::uint8_t> packet = rest.subspan(2, packetLength);
        rest = rest.subspan(2 + packetLength);

        const DriverReply reply = checkReader(packet, outputLength);
        // An empty packet reads as the end of the connection, which the reader never sees.
        if (!packet.empty()) {
            checkLink(*link, packet, outputLength, reply);
        }
    }
    return 0;
}
