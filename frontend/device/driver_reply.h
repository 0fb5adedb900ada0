// SPDX-License-Identifier: MIT
// Reading what the driver sends back: the status packet that grants an open and the reply to a
// request. Kept apart from the socket so that any bytes a driver may send can be tried on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

inline constexpr std::size_t kStatusSize = 4;

struct DriverReply {
    // The packet held a whole status word.
    bool complete = false;
    std::uint32_t status = 0;
    // Bytes copied into the caller's output buffer.
    std::size_t outputLength = 0;

    bool succeeded() const { return complete && status == 0; }
};

// packet: one packet as received, a little-endian status word followed by output bytes. At most
// output.size() of those bytes are copied into output, the rest of it is left alone; output
// after a failing status is copied too.
DriverReply readDriverReply(std::span<const std::uint8_t> packet, std::span<std::uint8_t> output);

// Why a reply did not succeed, in words: what a refusing or broken driver sent. Empty for a
// reply that succeeded.
std::string describeFailedReply(const DriverReply &reply);

// Why an open or a request failed that the driver left unanswered for kDriverReplyTimeoutMs:
// "the device did not answer within 1000 ms", on every platform.
std::string describeNoAnswer();
