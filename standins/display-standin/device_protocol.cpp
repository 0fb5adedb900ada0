// SPDX-License-Identifier: MIT
// Which requests the display device accepts.
#include "standins/display-standin/device_protocol.h"

namespace standin {

namespace {

struct KnownRequest {
    std::uint32_t code;
    std::size_t inputLength;
    RequestKind kind;
};

constexpr std::array kKnownRequests{
    KnownRequest{kFrameRequest, kFrameSize, RequestKind::Frame},
    KnownRequest{kEndOfFrameRequest, 0, RequestKind::EndOfFrame},
};

} // namespace

Answer answerRequest(const std::uint8_t *packet, std::size_t length) {
    if (length < kWordSize) {
        return {RequestKind::Refused, kStatusInvalidParameter};
    }
    const std::uint32_t code = getWord(packet);
    for (const KnownRequest &known : kKnownRequests) {
        if (known.code == code) {
            if (length - kWordSize != known.inputLength) {
                return {RequestKind::Refused, kStatusInvalidParameter};
            }
            return {known.kind, kStatusSuccess};
        }
    }
    return {RequestKind::Refused, kStatusInvalidFunction};
}

} // namespace standin
