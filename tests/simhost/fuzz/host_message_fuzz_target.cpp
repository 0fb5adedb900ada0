// SPDX-License-Identifier: MIT
// The host's pipe messages under fuzzing: any byte stream is served by the host's own loop over
// a library that checks every buffer it is handed, and also decoded as a tick and a stretch
// reply, without reading or writing out of bounds.
#include "frontend/simproto/host_protocol.h"
#include "simapi/sim_functions.h"
#include "simhost/host_server.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

class BytesStream final : public simhost::ByteStream {
  public:
    BytesStream(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    bool readAll(void *out, std::size_t n) override {
        if (size_ - pos_ < n)
            return false;
        std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    bool writeAll(const void *, std::size_t n) override {
        // Every reply fits the front end's limit.
        if (n < simproto::kHeaderSize || n - simproto::kHeaderSize > simproto::kMaxBody)
            std::abort();
        return true;
    }

  private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

int stepsLeft = 0;

std::uint32_t GLOWTILE_CALL init(const char *path) {
    return static_cast<std::uint32_t>(std::strlen(path));
}
std::int32_t GLOWTILE_CALL exitSim(std::uint32_t) {
    return 0;
}
std::uint16_t GLOWTILE_CALL step(std::uint32_t handle) {
    return static_cast<std::uint16_t>(--stepsLeft > 0 ? 0 : handle & 0xffff);
}
// Writes the whole buffer, so a short one shows under AddressSanitizer.
std::uint16_t GLOWTILE_CALL getPicture(std::uint32_t handle, std::uint8_t *picture) {
    std::memset(picture, static_cast<int>(handle), kLedCount);
    return static_cast<std::uint16_t>(handle >> 16);
}
std::int32_t GLOWTILE_CALL setKeys(std::uint32_t, std::uint8_t) {
    return 0;
}
std::int32_t GLOWTILE_CALL setPad(std::uint32_t, std::uint8_t, std::uint16_t) {
    return 0;
}
std::int32_t GLOWTILE_CALL info(char *buffer, std::int32_t size) {
    if (size > 0)
        std::memset(buffer, 'i', static_cast<std::size_t>(size));
    return 0;
}

InProcessLibrary library{{init, exitSim, step, getPicture, setKeys, setPad, info}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    stepsLeft = size > 0 ? data[0] % 40 : 0;
    BytesStream stream(data, size);
    simhost::serve(library, stream);

    SimTickResult result;
    const int maxSteps = size > 1 ? 1 + data[1] % kMaxStepsPerTick : kMaxStepsPerTick;
    if (simproto::decodeTickReply({data, size}, maxSteps, result)) {
        if (result.pictureCount > result.steps || result.steps > maxSteps)
            std::abort();
        for (int i = 0; i < result.pictureCount; ++i)
            if (result.pictureSteps[std::size_t(i)] < 1 ||
                result.pictureSteps[std::size_t(i)] > result.steps ||
                (i > 0 &&
                 result.pictureSteps[std::size_t(i)] <= result.pictureSteps[std::size_t(i - 1)]))
                std::abort();
    }
    SimStretchResult stretch;
    SimStretchLimits limits{1 + (size > 2 ? data[2] : 0) % kMaxTicksPerStretch, 200, 300};
    // Inputs that cut the ticks, and a check that ends the stretch at the first difference.
    limits.inputs = {{7, 0, 1}, {50, 1, 2}, {50, 2, 3}};
    if (size > 3 && data[3] % 2 == 1) {
        limits.checkedUntil = 100;
        limits.pictures = {{1, pictureChecksum(std::span(data, std::min<std::size_t>(size, 4)))}};
    }
    if (simproto::decodeStretchReply({data, size}, limits, stretch)) {
        int steps = 0;
        for (int t = 0; t < stretch.ticks; ++t)
            steps += stretch.tick[std::size_t(t)].steps;
        if (stretch.ticks > limits.maxTicks || steps > int(limits.cutAt))
            std::abort();
    }
    return 0;
}
