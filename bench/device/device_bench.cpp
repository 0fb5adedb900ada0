// SPDX-License-Identifier: MIT
// Measures the POSIX device link against a running glowtile-display: the 60 requests of 30
// pictures (frame and end-of-frame each), the most one front-end tick can bring, as the
// output's worker sends them; and the cost of packing one frame.
#include "bench/device/standin_process.h"
#include "frontend/device/frame.h"
#include "frontend/device/platform_device_link.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A run is 1050 ticks of 10 ms, about 10.5 seconds, and main makes two of them. The first 50 ticks
// send their pictures like the rest but leave no sample.
constexpr int kTicks = 1000;
constexpr int kWarmUpTicks = 50;
constexpr int kPicturesPerTick = 30;
constexpr auto kTickPeriod = std::chrono::milliseconds(10);
// The output's worker keeps up with the busiest game when it sends a tick's pictures within
// the shortest tick.
constexpr double kTickTargetMicroseconds = 10000;

struct Figures {
    double median;
    double p99;
    double max;
};

// Takes its own copy, because it sorts. A percentile is the sample at the truncated index, without
// interpolation: of 1000 samples the median is number 499 (0.5 * 999 = 499.5) and p99 number 989.
// There must be at least one sample.
Figures summarize(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double fraction) {
        return samples[static_cast<std::size_t>(fraction *
                                                static_cast<double>(samples.size() - 1))];
    };
    return {at(0.5), at(0.99), samples.back()};
}

// Values run from 0 to 15 and shift by 3 from one picture to the next: picture 0 starts 0, 1, 2
// and picture 1 starts 3, 4, 5. Neighbours thus differ at every LED, and picture 16 is equal to
// picture 0.
std::vector<std::vector<std::uint8_t>> makePictures() {
    std::vector<std::vector<std::uint8_t>> pictures(kPicturesPerTick,
                                                    std::vector<std::uint8_t>(kLedCount));
    for (std::size_t n = 0; n < pictures.size(); ++n) {
        for (std::size_t i = 0; i < kLedCount; ++i) {
            pictures[n][i] = static_cast<std::uint8_t>((i + n * 3) % 16);
        }
    }
    return pictures;
}

bool measureTicks(const std::string &folder, bool drawing) {
    const pid_t standIn = startStandIn(folder, drawing ? std::vector<std::string>{}
                                                       : std::vector<std::string>{"--quiet"});
    if (standIn < 0) {
        std::fprintf(stderr, "device_bench: glowtile-display did not start\n");
        return false;
    }
    const std::unique_ptr<DeviceLink> link = makePlatformDeviceLink();
    const DeviceHandle handle = link->createFile(kDevicePath);
    if (handle < 0) {
        std::fprintf(stderr, "device_bench: the device did not open: %s\n",
                     link->lastError().c_str());
        stopStandIn(standIn);
        return false;
    }

    const auto pictures = makePictures();
    std::vector<double> ticks;
    // Paced like the front end: one burst every 10 ms, so that each tick finds the stand-in
    // asleep as it would in use.
    auto nextTick = Clock::now();
    for (int tick = 0; tick < kWarmUpTicks + kTicks; ++tick) {
        // Counted from the last due time, not from now, so one late tick does not shift the
        // others. After a burst of 12 ms the next due time has passed and the next burst starts at
        // once.
        nextTick += kTickPeriod;
        std::this_thread::sleep_until(nextTick);
        const auto start = Clock::now();
        for (const auto &picture : pictures) {
            // Packed inside the timed span, so a tick's figure holds 30 packings as well as the 60
            // requests.
            const Frame frame = packFrame(picture.data());
            link->deviceIoControl(handle, kFrameRequest, frame.data(), frame.size(), nullptr, 0);
            link->deviceIoControl(handle, kEndOfFrameRequest, nullptr, 0, nullptr, 0);
        }
        const std::chrono::duration<double, std::micro> elapsed = Clock::now() - start;
        if (tick >= kWarmUpTicks) {
            ticks.push_back(elapsed.count());
        }
    }
    link->closeHandle(handle);
    stopStandIn(standIn);

    const Figures figures = summarize(ticks);
    std::printf("30 pictures, %d requests, stand-in %s:\n", 2 * kPicturesPerTick,
                drawing ? "drawing (to /dev/null)" : "quiet");
    std::printf("  median %8.1f us   p99 %8.1f us   max %8.1f us   (%.1f us per request)\n",
                figures.median, figures.p99, figures.max, figures.median / (2 * kPicturesPerTick));
    // Judged by p99, not by the maximum: with 1000 samples, the ten slowest ticks may lie over the
    // target and it still counts as met.
    std::printf("  target under %.0f us (one 10 ms tick): %s\n", kTickTargetMicroseconds,
                figures.p99 < kTickTargetMicroseconds ? "met at p99" : "NOT met at p99");
    return true;
}

void measurePacking() {
    constexpr int kSamples = 1000;
    constexpr int kCallsPerSample = 1000;
    const auto pictures = makePictures();
    std::vector<double> samples;
    unsigned sink = 0;
    for (int sample = 0; sample < kSamples; ++sample) {
        const auto start = Clock::now();
        for (int call = 0; call < kCallsPerSample; ++call) {
            const Frame frame = packFrame(pictures[call % kPicturesPerTick].data());
            // Summed and printed at the end, so that the compiler cannot drop the packing as
            // unused work.
            sink += frame[static_cast<std::size_t>(call) % kFrameSize];
        }
        const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
        // The clock is read once around 1000 calls, which makes its own cost negligible per call.
        // The percentiles are therefore of averages over 1000 calls, not of single calls.
        samples.push_back(elapsed.count() / kCallsPerSample);
    }
    const Figures figures = summarize(samples);
    std::printf("packFrame: median %.1f ns   p99 %.1f ns per frame   (checksum %u)\n",
                figures.median, figures.p99, sink);
}

} // namespace

int main() {
    // A writable array, since mkdtemp puts the folder's real name over the X's.
    char name[] = "/tmp/glowtile-bench-XXXXXX";
    if (mkdtemp(name) == nullptr) {
        std::perror("device_bench: mkdtemp");
        return 1;
    }
    const std::string folder = name;
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);

    std::printf("%d ticks of %d pictures each, one every 10 ms, after %d warm-up ticks\n", kTicks,
                kPicturesPerTick, kWarmUpTicks);
    // When the quiet run fails, the drawing one is skipped; packing needs no device and is
    // measured either way.
    const bool measured = measureTicks(folder, false) && measureTicks(folder, true);
    measurePacking();

    std::error_code ignored;
    // With an error code the removal does not throw, so a folder that cannot be removed leaves the
    // exit status to the measurement.
    std::filesystem::remove_all(folder, ignored);
    return measured ? 0 : 1;
}
