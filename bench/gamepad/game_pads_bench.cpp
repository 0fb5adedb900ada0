// SPDX-License-Identifier: MIT
// What polling the game pads costs: the time of one poll, and the share of a core the poll
// timer takes with no pad plugged in and with two virtual pads playing.
#include "frontend/gamepad/game_pad_poller.h"
#include "tests/support/virtual_pad.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {
// User and system time of the whole process, so work on threads other than the caller's counts
// too. One reading means little by itself; timeCore subtracts two.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void timePolls(GamePads &pads, const char *what) {
    constexpr int kPolls = 20000;
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < kPolls; ++i)
        pads.poll();
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - begin;
    std::printf("one poll, %-22s %8.2f us\n", what, spent.count() / kPolls);
}

// The poller's timer can fire only while app.exec() runs the event loop, so the loop turns for
// three seconds and its CPU time is set against the wall time: 0.03 s used in 3.0 s prints as 1 %.
void timeCore(QCoreApplication &app, GamePadPoller &poller, const char *what) {
    constexpr int kRunMs = 3000;
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(kRunMs, &app, &QCoreApplication::quit);
    app.exec();
    // Divides by the measured time instead of kRunMs, because the quit can arrive a little late.
    const double share = (cpuSeconds() - cpuBefore) / (static_cast<double>(wall.elapsed()) / 1000);
    std::printf("poll timer, %-21s %8.3f %% of a core (every %d ms)\n", what, 100 * share,
                poller.interval());
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    VirtualPad::useOnlyVirtualPads();
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        std::fprintf(stderr, "SDL's joysticks do not start: %s\n", SDL_GetError());
        return 1;
    }
    {
        // The inner block destroys the poller, and the virtual pads below, before
        // SDL_QuitSubSystem runs.
        GamePadPoller poller;
        if (!poller.start()) {
            std::fprintf(stderr, "the game pads do not start\n");
            return 1;
        }
        timePolls(poller.pads(), "no pad:");
        timeCore(app, poller, "no pad:");

        auto first = std::make_unique<VirtualPad>();
        auto second = std::make_unique<VirtualPad>();
        // One untimed poll, so that whatever the first poll after the pads appear has to do stays
        // out of the average.
        poller.pads().poll();
        timePolls(poller.pads(), "two pads, held still:");
        timeCore(app, poller, "two pads:");
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return 0;
}
