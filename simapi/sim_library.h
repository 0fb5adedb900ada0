// SPDX-License-Identifier: MIT
// The simulation library as the front end holds it: one object per library, in this process
// (the loaded module), in its host, or a test's fake. A tick is one request, whichever it is.
#pragma once

#include "simapi/led_count.h"
#include "simapi/picture_checksum.h"

#include <algorithm>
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
inline constexpr int kMaxTicksPerStretch = 255;
inline constexpr int kMaxStretchPictures = 512;

// An input a stretch hands to the library before the tick that starts `at` steps into it, as
// the session would between two ticks: SetKeyState (target 0) or SetSnesKeyState of pad 0 or 1
// (target 1 or 2), with the whole byte or word.
struct SimStretchInput {
    std::uint32_t at = 0;
    std::uint8_t target = 0;
    std::uint16_t value = 0;
    friend bool operator==(const SimStretchInput &, const SimStretchInput &) = default;
};

// A recorded picture a checked stretch expects after its `at`-th step.
struct SimStretchPicture {
    std::uint32_t at = 0;
    std::uint64_t checksum = 0;
};

// Inputs and recorded pictures one stretch may carry at most (what one request may hold).
inline constexpr std::size_t kMaxStretchInputs = 1024;
inline constexpr std::size_t kMaxStretchPictureChecks = 1024;

// Where a stretch ends. A tick starts only while fewer than startBefore steps of the stretch
// have run, and none runs past cutAt steps (where a recorded input is due that the stretch
// does not carry); startBefore is at least 1 and at most cutAt. The inputs (in order, each at
// 1 to cutAt - 1 steps) cut the ticks where they are due and reach the library there, before
// the next tick starts; one due where the stretch ends is left to the caller. A checked
// stretch (checkedUntil above 0, at most cutAt) expects exactly these pictures up to that
// step, in order, and ends after the first tick whose pictures differ: another picture, one
// where none was recorded, or none where one was; no call is made past that tick.
struct SimStretchLimits {
    int maxTicks = 1;
    std::uint32_t startBefore = 1;
    std::uint32_t cutAt = 1;
    std::vector<SimStretchInput> inputs = {};
    std::uint32_t checkedUntil = 0;
    std::vector<SimStretchPicture> pictures = {};
};

// Follows a checked stretch tick by tick: whether the tick that began `before` steps into the
// stretch differs from the recorded pictures (next: the first recorded picture not yet met).
inline bool stretchTickDiffers(const SimStretchLimits &limits, std::uint32_t before,
                               const SimTickResult &tick, std::size_t &next) {
    if (limits.checkedUntil == 0)
        return false;
    const auto &expected = limits.pictures;
    for (int i = 0; i < tick.pictureCount; ++i) {
        const std::uint32_t at = before + tick.pictureSteps[std::size_t(i)];
        if (at > limits.checkedUntil)
            break;
        // A recorded picture before this one never came, or this one is not the recorded one.
        if (next >= expected.size() || expected[next].at != at ||
            expected[next].checksum != pictureChecksum(tick.pictures[std::size_t(i)]))
            return true;
        ++next;
    }
    const std::uint32_t through = std::min(before + std::uint32_t(tick.steps), limits.checkedUntil);
    return next < expected.size() && expected[next].at <= through;
}

// The most steps the tick starting `steps` into the stretch may run: up to the cut or the
// next input the stretch carries (next: the first not yet handed over), at most 30.
inline int stretchTickRoom(const SimStretchLimits &limits, std::uint32_t steps, std::size_t next) {
    std::uint32_t end = limits.cutAt;
    if (next < limits.inputs.size())
        end = std::min(end, limits.inputs[next].at);
    const std::uint32_t room = end - steps;
    return room < std::uint32_t(kMaxStepsPerTick) ? int(room) : kMaxStepsPerTick;
}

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
    // the stretch must end or an input it carries is due; the library sees the calls of those
    // ticks and inputs made one by one (an input before the tick after it, none once the
    // stretch has ended). A
    // stretch also ends after a tick that ran no step (a library that can no longer be used)
    // and, when told so, early; whoever asked goes on with another. A library in its host
    // runs this there in one exchange.
    virtual void stretch(std::uint32_t handle, const SimStretchLimits &limits,
                         SimStretchResult &result, const StretchEnough &enough = {}) {
        result.ticks = 0;
        std::uint32_t steps = 0;
        int pictures = 0;
        std::size_t nextInput = 0;
        std::size_t nextPicture = 0;
        while (result.ticks < limits.maxTicks && steps < limits.startBefore &&
               pictures + kMaxStepsPerTick <= kMaxStretchPictures) {
            if (result.ticks > 0 && enough && enough())
                break;
            // The inputs due here, as the session would send them between the two ticks.
            for (; nextInput < limits.inputs.size() && limits.inputs[nextInput].at <= steps;
                 ++nextInput) {
                const SimStretchInput &input = limits.inputs[nextInput];
                if (input.target == 0)
                    setKeyState(handle, std::uint8_t(input.value));
                else
                    setSnesKeyState(handle, std::uint8_t(input.target - 1), input.value);
            }
            if (result.tick.size() <= std::size_t(result.ticks))
                result.tick.resize(std::size_t(result.ticks) + 1);
            SimTickResult &one = result.tick[std::size_t(result.ticks)];
            tick(handle, stretchTickRoom(limits, steps, nextInput), one);
            ++result.ticks;
            const bool differs = stretchTickDiffers(limits, steps, one, nextPicture);
            steps += std::uint32_t(one.steps);
            pictures += one.pictureCount;
            if (one.steps == 0 || differs)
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
