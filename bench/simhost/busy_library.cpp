// SPDX-License-Identifier: MIT
// The benchmark's game: a simulation library whose every step asks for the next one at once
// and brings a new picture, after a fixed amount of work that stands for a game's step. Built
// with STEP_COST_MS it is a slow game instead: each step takes that long and asks for a 20 ms
// pause, so every tick is one step that costs the library STEP_COST_MS. Built with PACE_MS it
// asks for that pause after every step and does no work. Each keeps the times of its Step
// calls, and Info tells what they show (see pace_bench). Built with CHATTY, every step also
// prints 16 KiB to standard output and error, as some libraries log as they go (chatty_bench).
#include "simapi/glowtile_sim.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(STEP_COST_MS)
#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#endif
#endif

namespace {

std::uint32_t state = 1;
std::uint8_t frame[GLOWTILE_PICTURE_SIZE];

using Clock = std::chrono::steady_clock;
std::vector<Clock::time_point> stepTimes;

void noteStep() {
    if (stepTimes.capacity() == 0)
        stepTimes.reserve(1 << 20);
    if (stepTimes.size() < stepTimes.capacity())
        stepTimes.push_back(Clock::now());
}

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// The steps per second and the gaps between the beginnings of ticks (a step more than 2 ms
// after the one before), leaving out the first half second.
void describeSteps(char *buffer, std::int32_t size) {
    std::vector<double> gaps;
    std::size_t first = 0;
    while (first < stepTimes.size() &&
           stepTimes[first] - stepTimes.front() < std::chrono::milliseconds(500))
        ++first;
    std::size_t tickStart = first;
    for (std::size_t i = first + 1; i < stepTimes.size(); ++i) {
        if (stepTimes[i] - stepTimes[i - 1] <= std::chrono::milliseconds(2))
            continue;
        gaps.push_back(
            std::chrono::duration<double, std::milli>(stepTimes[i] - stepTimes[tickStart]).count());
        tickStart = i;
    }
    const double seconds =
        first + 1 < stepTimes.size()
            ? std::chrono::duration<double>(stepTimes.back() - stepTimes[first]).count()
            : 0;
    std::snprintf(buffer, static_cast<std::size_t>(size),
                  "%7.0f steps/s; between tick starts: median %.2f ms, p95 %.2f ms, max %.2f ms "
                  "(%zu ticks)",
                  seconds > 0 ? static_cast<double>(stepTimes.size() - first - 1) / seconds : 0.0,
                  percentile(gaps, 0.5), percentile(gaps, 0.95),
                  gaps.empty() ? 0.0 : *std::max_element(gaps.begin(), gaps.end()), gaps.size());
}

} // namespace

extern "C" {
GLOWTILE_EXPORT uint32_t GLOWTILE_CALL GlowTileSimInit(const char *) {
    state = 1;
    return 1;
}
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimExit(uint32_t) {
    return 0;
}
GLOWTILE_EXPORT uint16_t GLOWTILE_CALL GlowTileSimStep(uint32_t) {
    noteStep();
#if defined(CHATTY)
    static const std::string line = std::string(1023, '.') + "\n";
    for (int i = 0; i < 16; ++i)
        std::fputs(line.c_str(), i % 2 ? stdout : stderr);
    std::fflush(stdout);
    std::fflush(stderr);
#endif
#if defined(PACE_MS)
    frame[state++ % GLOWTILE_PICTURE_SIZE] ^= 15;
    return PACE_MS;
#endif
#if defined(STEP_COST_MS)
#if defined(_WIN32)
    Sleep(STEP_COST_MS);
#else
    const timespec cost{0, STEP_COST_MS * 1'000'000L};
    nanosleep(&cost, nullptr);
#endif
    frame[state++ % GLOWTILE_PICTURE_SIZE] ^= 15;
    return 20;
#endif
    for (int round = 0; round < 8; ++round)
        for (std::uint8_t &led : frame) {
            state = state * 1664525u + 1013904223u;
            led = static_cast<std::uint8_t>(state >> 28);
        }
    return 0;
}
GLOWTILE_EXPORT uint16_t GLOWTILE_CALL GlowTileSimGetPicture(uint32_t, uint8_t *picture) {
    std::memcpy(picture, frame, sizeof frame);
    return 1;
}
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimSetKeyState(uint32_t, uint8_t) {
    return 0;
}
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimSetSnesKeyState(uint32_t, uint8_t, uint16_t) {
    return 0;
}
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimInfo(char *buffer, int32_t size) {
    if (size > 0)
        describeSteps(buffer, size);
    return 0;
}
}
