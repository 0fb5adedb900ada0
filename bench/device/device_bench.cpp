// SPDX-License-Identifier: MIT
// Measures the display output over the POSIX device link against a running glowtile-display:
// the 60 requests of one front-end tick (30 pictures, frame and end-of-frame each), and the
// cost of packing one frame.
#include "device/display_output.h"
#include "device/frame.h"
#include "device/platform_device_link.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTicks = 1000;
constexpr int kWarmUpTicks = 50;
constexpr int kPicturesPerTick = 30;
constexpr auto kTickPeriod = std::chrono::milliseconds(10);
constexpr double kTickTargetMicroseconds = 2000;

struct Figures {
    double median;
    double p99;
    double max;
};

Figures summarize(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double fraction) {
        return samples[static_cast<std::size_t>(fraction *
                                                static_cast<double>(samples.size() - 1))];
    };
    return {at(0.5), at(0.99), samples.back()};
}

// Starts glowtile-display on folder, its drawing (if any) going to /dev/null; -1 on failure.
pid_t startStandIn(const std::string &folder, bool drawing) {
    std::vector<std::string> arguments{GLOWTILE_DISPLAY_PROGRAM, "--dir", folder};
    if (!drawing) {
        arguments.emplace_back("--quiet");
    }
    std::vector<char *> argv;
    for (std::string &argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);

    const std::string socketPath = folder + "/GtUsb0";
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (pid > 0 && Clock::now() < deadline) {
        struct stat info {};
        if (lstat(socketPath.c_str(), &info) == 0) {
            return pid;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
}

void stopStandIn(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

std::vector<std::vector<std::uint8_t>> makePictures() {
    std::vector<std::vector<std::uint8_t>> pictures(kPicturesPerTick,
                                                    std::vector<std::uint8_t>(kPictureSize));
    for (std::size_t n = 0; n < pictures.size(); ++n) {
        for (std::size_t i = 0; i < kPictureSize; ++i) {
            pictures[n][i] = static_cast<std::uint8_t>((i + n * 3) % 16);
        }
    }
    return pictures;
}

bool measureTicks(const std::string &folder, bool drawing) {
    const pid_t standIn = startStandIn(folder, drawing);
    if (standIn < 0) {
        std::fprintf(stderr, "device_bench: glowtile-display did not start\n");
        return false;
    }
    const std::unique_ptr<DeviceLink> link = makePlatformDeviceLink();
    DisplayOutput output(*link);
    output.toggle();
    if (output.handle() < 0) {
        std::fprintf(stderr, "device_bench: the device did not open\n");
        stopStandIn(standIn);
        return false;
    }

    const auto pictures = makePictures();
    std::vector<double> ticks;
    // Paced like the front end: one burst every 10 ms, so that each tick finds the stand-in
    // asleep as it would in use.
    auto nextTick = Clock::now();
    for (int tick = 0; tick < kWarmUpTicks + kTicks; ++tick) {
        nextTick += kTickPeriod;
        std::this_thread::sleep_until(nextTick);
        const auto start = Clock::now();
        for (const auto &picture : pictures) {
            output.send(picture.data());
        }
        const std::chrono::duration<double, std::micro> elapsed = Clock::now() - start;
        if (tick >= kWarmUpTicks) {
            ticks.push_back(elapsed.count());
        }
    }
    output.shutdown();
    stopStandIn(standIn);

    const Figures figures = summarize(ticks);
    std::printf("one tick, %d requests, stand-in %s:\n", 2 * kPicturesPerTick,
                drawing ? "drawing (to /dev/null)" : "quiet");
    std::printf("  median %8.1f us   p99 %8.1f us   max %8.1f us   (%.1f us per request)\n",
                figures.median, figures.p99, figures.max, figures.median / (2 * kPicturesPerTick));
    std::printf("  target under %.0f us: %s\n", kTickTargetMicroseconds,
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
            sink += frame[static_cast<std::size_t>(call) % kFrameSize];
        }
        const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
        samples.push_back(elapsed.count() / kCallsPerSample);
    }
    const Figures figures = summarize(samples);
    std::printf("packFrame: median %.1f ns   p99 %.1f ns per frame   (checksum %u)\n",
                figures.median, figures.p99, sink);
}

} // namespace

int main() {
    char name[] = "/tmp/glowtile-bench-XXXXXX";
    if (mkdtemp(name) == nullptr) {
        std::perror("device_bench: mkdtemp");
        return 1;
    }
    const std::string folder = name;
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);

    std::printf("%d ticks of %d pictures each, one every 10 ms, after %d warm-up ticks\n", kTicks,
                kPicturesPerTick, kWarmUpTicks);
    const bool measured = measureTicks(folder, false) && measureTicks(folder, true);
    measurePacking();

    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return measured ? 0 : 1;
}
