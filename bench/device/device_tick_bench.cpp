// SPDX-License-Identifier: MIT
// Measures whether the display output keeps the game's pace: a precise timer ticks like the
// window's step timer (each tick hands the output one new picture, then restarts the countdown
// with the game's delay) while glowtile-display answers at once, answers each request only
// after 0.9 s, or is stopped. Prints the time from the end of one tick to the start of the next
// against the asked delay, and the cost of handing over a picture.
//
//   device_tick_bench [SECONDS per run (default 3)]
#include "bench/device/standin_process.h"
#include "frontend/device/display_output.h"
#include "frontend/device/platform_device_link.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The first few ticks are left out: the device opens meanwhile.
constexpr std::size_t kWarmUpTicks = 5;

double percentile(std::vector<double> samples, double fraction) {
    if (samples.empty()) {
        return 0;
    }
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1))];
}

enum class Device { None, Prompt, Slow, Stopped };

struct Scenario {
    const char *name;
    Device device;
};

constexpr Scenario kScenarios[] = {
    {"output off", Device::None},
    {"device answering at once", Device::Prompt},
    {"device answering after 0.9 s", Device::Slow},
    {"device stopped (SIGSTOP)", Device::Stopped},
};

struct Result {
    std::vector<double> gapsMs;
    std::vector<double> sendUs;
};

// Ticks for the given time like the window: one picture to the output per tick, then the
// countdown restarted with the delay.
Result tick(DisplayOutput &output, int delayMs, int runMs) {
    Result result;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    Clock::time_point tickEnd{};
    Picture picture{};
    unsigned count = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const auto start = Clock::now();
        if (tickEnd != Clock::time_point{}) {
            result.gapsMs.push_back(
                std::chrono::duration<double, std::milli>(start - tickEnd).count());
        }
        ++count;
        picture.fill(static_cast<std::uint8_t>(count & 15));
        const auto beforeSend = Clock::now();
        output.send(picture.data());
        result.sendUs.push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - beforeSend).count());
        timer.start(delayMs);
        tickEnd = Clock::now();
    });
    timer.start(delayMs);
    QEventLoop loop;
    QTimer::singleShot(runMs, &loop, &QEventLoop::quit);
    loop.exec();
    // A run of very few ticks keeps them all: they are the figure.
    const auto drop = [](std::vector<double> &samples) {
        const std::size_t dropped = std::min(kWarmUpTicks, samples.size() / 4);
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(dropped));
    };
    drop(result.gapsMs);
    drop(result.sendUs);
    return result;
}

bool runScenario(const Scenario &scenario, int delayMs, int runMs, const std::string &folder) {
    pid_t standIn = -1;
    if (scenario.device != Device::None) {
        std::vector<std::string> extra{"--quiet"};
        if (scenario.device == Device::Slow) {
            extra.insert(extra.end(), {"--reply-delay-ms", "900"});
        }
        standIn = startStandIn(folder, extra);
        if (standIn < 0) {
            std::fprintf(stderr, "device_tick_bench: glowtile-display did not start\n");
            return false;
        }
    }
    const std::unique_ptr<DeviceLink> link = makePlatformDeviceLink();
    std::unique_ptr<DisplayOutput> output = std::make_unique<DisplayOutput>(*link);
    if (scenario.device != Device::None) {
        output->toggle();
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (output->state() != OutputState::Sending && Clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        if (output->state() != OutputState::Sending) {
            std::fprintf(stderr, "device_tick_bench: the device did not open: %s\n",
                         output->stateText().c_str());
            stopStandIn(standIn);
            return false;
        }
    }
    if (scenario.device == Device::Stopped) {
        kill(standIn, SIGSTOP);
    }

    const Result result = tick(*output, delayMs, runMs);
    const std::string stateAtTheEnd = output->stateText();
    const auto closing = Clock::now();
    output->shutdown();
    const double closeMs =
        std::chrono::duration<double, std::milli>(Clock::now() - closing).count();

    std::printf("  %-30s asked %2d ms: ticks %4zu  gap median %7.2f ms  p99 %8.2f ms  "
                "max %8.2f ms | hand-over median %7.1f us  max %9.1f us | sent %4llu  skipped "
                "%4llu | state at the end \"%s\", close %.0f ms\n",
                scenario.name, delayMs, result.gapsMs.size(), percentile(result.gapsMs, 0.5),
                percentile(result.gapsMs, 0.99), percentile(result.gapsMs, 1.0),
                percentile(result.sendUs, 0.5), percentile(result.sendUs, 1.0),
                static_cast<unsigned long long>(output->sentPictures()),
                static_cast<unsigned long long>(output->skippedPictures()), stateAtTheEnd.c_str(),
                closeMs);
    std::fflush(stdout);
    output.reset();
    if (standIn > 0) {
        stopStandIn(standIn);
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int runMs = argc > 1 ? std::max(1, std::atoi(argv[1])) * 1000 : 3000;
    char name[] = "/tmp/glowtile-bench-XXXXXX";
    if (mkdtemp(name) == nullptr) {
        std::perror("device_tick_bench: mkdtemp");
        return 1;
    }
    const std::string folder = name;
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);

    std::printf("time from the end of one tick to the start of the next, one new picture per "
                "tick, %d s per run\n",
                runMs / 1000);
    bool ok = true;
    for (const int delayMs : {10, 25}) {
        for (const Scenario &scenario : kScenarios) {
            ok = runScenario(scenario, delayMs, runMs, folder) && ok;
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return ok ? 0 : 1;
}
