// SPDX-License-Identifier: MIT
// Reading the driver's status packets and replies.
#include "frontend/device/driver_reply.h"

#include "frontend/device/device_link.h"

#include <algorithm>

DriverReply readDriverReply(std::span<const std::uint8_t> packet, std::span<std::uint8_t> output) {
    DriverReply reply;
    if (packet.size() < kStatusSize) {
        return reply;
    }
    reply.complete = true;
    for (std::size_t i = 0; i < kStatusSize; ++i) {
        reply.status |= static_cast<std::uint32_t>(packet[i]) << (8 * i);
    }
    const std::span<const std::uint8_t> rest = packet.subspan(kStatusSize);
    reply.outputLength = std::min(rest.size(), output.size());
    std::copy_n(rest.begin(), reply.outputLength, output.begin());
    return reply;
}

std::string describeFailedReply(const DriverReply &reply) {
    if (!reply.complete) {
        return "the device sent a broken reply";
    }
    if (reply.status == 0) {
        return {};
    }
    return "the device refused (status " + std::to_string(reply.status) + ")";
}

std::string describeNoAnswer() {
    return "the device did not answer within " + std::to_string(kDriverReplyTimeoutMs) + " ms";
}
