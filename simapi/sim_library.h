// SPDX-License-Identifier: MIT
// The simulation library as the front end holds it: one object per library, in this process
// (the loaded module), in its host, or a test's fake. A tick is one request, whichever it is.
#pragma once

#include "simapi/led_count.h"

#include <array>
#include <cstdint>
#include <functional>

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

    // Only a library that can see its own windows (one in its host) tells the listener.
    virtual void setOwnWindowListener(OwnWindowChanged listener) { (void)listener; }

    // Whether a tick leaves this process (a library in its host): it may then run on a worker
    // thread while the window goes on.
    virtual bool hosted() const { return false; }

    // nullptr while the library can be used; once it cannot (its host stopped, crashed, hung or
    // answered nonsense) a message for the user, the same one until the next init.
    virtual const char *fault() const { return nullptr; }
};
