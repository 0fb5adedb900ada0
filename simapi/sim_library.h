// SPDX-License-Identifier: MIT
// The simulation library as the front end holds it: one object per library, in this process
// (the loaded module), in its host, or a test's fake. A tick is one request, whichever it is.
#pragma once

#include "simapi/led_count.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// Steps per tick at most; a library in its host needs the same bound as one in this process.
inline constexpr int kMaxStepsPerTick = 30;
// The shortest pause between two ticks, whatever a step asks for.
inline constexpr int kMinTickIntervalMs = 10;

struct SimTickResult;
// Told of each new picture as soon as it is in the result, on the thread that runs the tick.
using PictureArrived = std::function<void(const SimTickResult &result)>;

// What one tick brought: the interval until the next tick and the new pictures of its steps, in
// order (steps without a new picture leave no entry), each with the step of the tick it came
// after (1 for the first).
struct SimTickResult {
    int interval = 0;
    int steps = 0;
    int pictureCount = 0;
    std::array<std::array<std::uint8_t, kLedCount>, kMaxStepsPerTick> pictures{};
    std::array<std::uint8_t, kMaxStepsPerTick> pictureSteps{};
};

// A stretch runs ticks one after another in one request: at most this many, with no more new
// pictures than this between them (what one answer of the host may hold).
inline constexpr int kMaxTicksPerStretch = 128;
inline constexpr int kMaxStretchPictures = 256;

// Where a stretch ends. A tick starts only while fewer than startBefore steps of the stretch
// have run, and none runs past cutAt steps (where a recorded input is due); startBefore is at
// least 1 and at most cutAt.
struct SimStretchLimits {
    int maxTicks = 1;
    std::uint32_t startBefore = 1;
    std::uint32_t cutAt = 1;
};

// What a stretch brought: its ticks in order, each as a tick alone would have brought it. The
// vector only grows, so that a result used again costs no allocation.
struct SimStretchResult {
    int ticks = 0;
    std::vector<SimTickResult> tick;
};

// Asked between two ticks of a stretch: true ends the stretch there.
using StretchEnough = std::function<bool()>;

// Told, on the thread of a call that has not returned yet, that the library shows a window of
// its own and waits there for the user's answer (true), or no longer does (false).
using OwnWindowChanged = std::function<void(bool shown)>;

class SimLibrary {
  public:
    virtual ~SimLibrary() = default;

    // The seven functions of the library, as the C interface names them.
    virtual std::uint32_t init(const char *path) = 0;
    virtual std::int32_t exit(std::uint32_t handle) = 0;
    virtual std::uint16_t step(std::uint32_t handle) = 0;
    virtual std::uint16_t getPicture(std::uint32_t handle, std::uint8_t *picture) = 0;
    virtual std::int32_t setKeyState(std::uint32_t handle, std::uint8_t keys) = 0;
    virtual std::int32_t setSnesKeyState(std::uint32_t handle, std::uint8_t pad,
                                         std::uint16_t state) = 0;
    virtual std::int32_t info(char *buffer, std::int32_t size) = 0;

    // One tick of at most maxSteps steps (1 to 30; a playback ends a tick where a recorded key
    // is due): steps until one asks for a pause or maxSteps have run, a GetPicture after each,
    // also after the step that asks for the pause. A tick cut short by maxSteps ends as if its
    // last step had asked for no pause. A library in its host runs this there in one exchange,
    // so the library sees the same calls in the same order either way. In this process each
    // new picture is told to arrived (if set) before the next step runs; a hosted tick's come
    // all at once, in the result.
    virtual void tick(std::uint32_t handle, int maxSteps, SimTickResult &result,
                      const PictureArrived &arrived = {}) {
        result.steps = 0;
        result.pictureCount = 0;
        int delay = 0;
        for (int n = 1; n <= maxSteps; ++n) {
            delay = step(handle); // uint16_t: the delay is never negative
            ++result.steps;
            auto &picture = result.pictures[std::size_t(result.pictureCount)];
            picture.fill(0);
            // Any non-zero 16-bit result counts, also one that would be negative as signed.
            if (getPicture(handle, picture.data()) != 0) {
                result.pictureSteps[std::size_t(result.pictureCount++)] = std::uint8_t(n);
                if (arrived)
                    arrived(result);
            }
            if (delay != 0)
                break;
        }
        result.interval = delay < kMinTickIntervalMs ? kMinTickIntervalMs : delay;
    }

    // Ticks one after another as the limits allow, each of at most 30 steps and cut where
    // the stretch must end; the library sees the calls of those ticks made one by one. A
    // stretch also ends after a tick that ran no step (a library that can no longer be used)
    // and, when told so, early; whoever asked goes on with another. A library in its host
    // runs this there in one exchange.
    virtual void stretch(std::uint32_t handle, const SimStretchLimits &limits,
                         SimStretchResult &result, const StretchEnough &enough = {}) {
        result.ticks = 0;
        std::uint32_t steps = 0;
        int pictures = 0;
        while (result.ticks < limits.maxTicks && steps < limits.startBefore &&
               pictures + kMaxStepsPerTick <= kMaxStretchPictures) {
            if (result.ticks > 0 && enough && enough())
                break;
            if (result.tick.size() <= std::size_t(result.ticks))
                result.tick.resize(std::size_t(result.ticks) + 1);
            SimTickResult &one = result.tick[std::size_t(result.ticks)];
            const std::uint32_t room = limits.cutAt - steps;
            tick(handle, room < std::uint32_t(kMaxStepsPerTick) ? int(room) : kMaxStepsPerTick,
                 one);
            ++result.ticks;
            steps += std::uint32_t(one.steps);
            pictures += one.pictureCount;
            if (one.steps == 0)
                break;
        }
    }

    // Only a library that can see its own windows (one in its host) tells the listener.
    virtual void setOwnWindowListener(OwnWindowChanged listener) { (void)listener; }

    // Whether a tick leaves this process (a library in its host): it may then run on a worker
    // thread while the window goes on.
    virtual bool hosted() const { return false; }

    // nullptr while the library can be used; once it cannot (its host stopped, crashed, hung or
    // answered nonsense) a message for the user, the same one until the next init.
    virtual const char *fault() const { return nullptr; }
};
