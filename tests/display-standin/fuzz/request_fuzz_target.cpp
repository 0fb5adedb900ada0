// SPDX-License-Identifier: MIT
// The display stand-in's fuzz entry point for request packets: the input is a series of
// packets, each a 2-byte little-endian length (taken modulo 1024) and that many bytes. Every
// packet gets the answer its code and length call for, and every accepted frame is drawn.
#include "standins/display-standin/device_protocol.h"
#include "standins/display-standin/terminal_picture.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void require(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// The answer, worked out apart from the stand-in's table of requests.
standin::Answer expectedAnswer(const std::uint8_t *packet, std::size_t length) {
    using namespace standin;
    if (length < kWordSize) {
        return {RequestKind::Refused, kStatusInvalidParameter};
    }
    const std::uint32_t code = getWord(packet);
    if (code == kFrameRequest) {
        return length == kWordSize + kFrameSize
                   ? Answer{RequestKind::Frame, kStatusSuccess}
                   : Answer{RequestKind::Refused, kStatusInvalidParameter};
    }
    if (code == kEndOfFrameRequest) {
        return length == kWordSize ? Answer{RequestKind::EndOfFrame, kStatusSuccess}
                                   : Answer{RequestKind::Refused, kStatusInvalidParameter};
    }
    return {RequestKind::Refused, kStatusInvalidFunction};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace standin;
    constexpr std::size_t lengthBytes = 2;
    Frame latest{};
    std::size_t at = 0;
    while (at + lengthBytes <= size) {
        const std::size_t wanted = (data[at] | data[at + 1] << 8) % 1024;
        at += lengthBytes;
        const std::size_t length = std::min(wanted, size - at);
        // A copy of exactly the packet's bytes, so that reading past it is caught.
        const std::vector<std::uint8_t> packet(data + at, data + at + length);
        at += length;

        const Answer answer = answerRequest(packet.data(), packet.size());
        const Answer expected = expectedAnswer(packet.data(), packet.size());
        require(answer.kind == expected.kind && answer.status == expected.status);
        if (answer.kind == RequestKind::Frame) {
            std::copy_n(packet.begin() + kWordSize, kFrameSize, latest.begin());
        } else if (answer.kind == RequestKind::EndOfFrame) {
            const std::string text = renderFrame(latest);
            require(std::count(text.begin(), text.end(), '\n') ==
                    static_cast<std::ptrdiff_t>(kRows));
        }
    }
    return 0;
}
