// SPDX-License-Identifier: MIT
// Packing a picture into the display device's frame.
#include "frontend/device/frame.h"

Frame packFrame(const std::uint8_t *pixels) {
    Frame frame{};
    for (std::size_t i = 0; i < kFrameSize; ++i) {
        frame[i] =
            static_cast<std::uint8_t>((pixels[2 * i] & 0x0F) << 4 | (pixels[2 * i + 1] & 0x0F));
    }
    return frame;
}
