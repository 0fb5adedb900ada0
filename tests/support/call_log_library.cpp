// SPDX-License-Identifier: MIT
// The call-logging library.
#include "tests/support/call_log_library.h"

#include "frontend/replay/picture_checksum.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

namespace {

// Wraps another simulation library, passes calls on to inner_ and writes them down in calls, next
// to copies of the pictures, the key values and a step count. With an in-process library, tick()
// and stretch() run the base class's version on this object, so that its single calls can be
// logged as they are made. A hosted library runs whole ticks by itself, so the same kind of
// entries are rebuilt afterwards from the result it hands back.
std::string pictureLine(std::span<const std::uint8_t> picture) {
    char text[40];
    std::snprintf(text, sizeof text, "Picture(%016llx)",
                  static_cast<unsigned long long>(pictureChecksum(picture)));
    return text;
}

std::string fileName(const char *path) {
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

std::vector<std::string> CallLogLibrary::stepRuns() const {
    std::vector<std::string> runs;
    int run = 0;
    for (const std::string &call : calls) {
        if (call == "Step") {
            ++run;
            continue;
        }
        // Pictures do not end a run: Step, NoPicture, Step, Keys(1), Step comes out as Steps(2),
        // Keys(1), Steps(1).
        if (call == "NoPicture" || call.starts_with("Picture("))
            continue;
        if (run > 0)
            runs.push_back("Steps(" + std::to_string(run) + ")");
        run = 0;
        runs.push_back(call);
    }
    if (run > 0)
        runs.push_back("Steps(" + std::to_string(run) + ")");
    return runs;
}

std::uint32_t CallLogLibrary::init(const char *path) {
    calls.push_back("Init(" + fileName(path) + ")");
    return inner_.init(path);
}

std::int32_t CallLogLibrary::exit(std::uint32_t handle) {
    calls.push_back("Exit");
    return inner_.exit(handle);
}

std::uint16_t CallLogLibrary::step(std::uint32_t handle) {
    ++steps;
    calls.push_back("Step");
    return inner_.step(handle);
}

std::uint16_t CallLogLibrary::getPicture(std::uint32_t handle, std::uint8_t *picture) {
    // inner_ is asked even when pictures are withheld, so it sees the same call either way; the
    // caller then gets 0 though its buffer may have been written.
    const std::uint16_t fetched = inner_.getPicture(handle, picture);
    const std::uint16_t result = withholdPictures ? 0 : fetched;
    if (result != 0)
        logPicture(picture);
    else
        calls.push_back("NoPicture");
    return result;
}

std::int32_t CallLogLibrary::setKeyState(std::uint32_t handle, std::uint8_t keys) {
    // -1 marks the keys; pads go in under their own number in setSnesKeyState().
    keyCalls.push_back({-1, keys});
    calls.push_back("Keys(" + std::to_string(keys) + ")");
    return inner_.setKeyState(handle, keys);
}

std::int32_t CallLogLibrary::setSnesKeyState(std::uint32_t handle, std::uint8_t pad,
                                             std::uint16_t state) {
    keyCalls.push_back({pad, state});
    calls.push_back("Pad(" + std::to_string(pad) + "," + std::to_string(state) + ")");
    return inner_.setSnesKeyState(handle, pad, state);
}

void CallLogLibrary::tick(std::uint32_t handle, int maxSteps, SimTickResult &result,
                          const PictureArrived &arrived) {
    if (!inner_.hosted()) {
        SimLibrary::tick(handle, maxSteps, result, arrived);
        return;
    }
    inner_.tick(handle, maxSteps, result, arrived);
    logHostedTick(result);
}

void CallLogLibrary::stretch(std::uint32_t handle, const SimStretchLimits &limits,
                             SimStretchResult &result, const StretchEnough &enough) {
    if (!inner_.hosted()) {
        SimLibrary::stretch(handle, limits, result, enough);
        return;
    }
    inner_.stretch(handle, limits, result, enough);
    // The inputs the host handed over before each tick after the first.
    std::uint32_t ran = 0;
    // Inputs are taken in list order and the inner loop stops at the first one not yet due, so
    // they must be sorted by at. With ticks of 4 steps, an input at 4 is logged before the second
    // tick and one at 6 before the third, when ran is 8.
    std::size_t next = 0;
    for (int t = 0; t < result.ticks; ++t) {
        for (; next < limits.inputs.size() && limits.inputs[next].at <= ran; ++next) {
            const SimStretchInput &input = limits.inputs[next];
            // Target 0 becomes -1, the keys, and target 1 becomes pad 0, matching what the single
            // calls log.
            const int pad = input.target - 1;
            keyCalls.push_back({pad, input.value});
            calls.push_back(pad < 0 ? "Keys(" + std::to_string(input.value) + ")"
                                    : "Pad(" + std::to_string(pad) + "," +
                                          std::to_string(input.value) + ")");
        }
        logHostedTick(result.tick[std::size_t(t)]);
        ran += std::uint32_t(result.tick[std::size_t(t)].steps);
    }
}

void CallLogLibrary::logPicture(const std::uint8_t *picture) {
    Picture &copy = pictures.emplace_back();
    std::copy_n(picture, copy.size(), copy.begin());
    calls.push_back(pictureLine(copy));
}

// Steps count from 1 here and in pictureSteps. Only the next picture is compared, so the numbers
// must rise: 4 steps with pictures at 2 and 4 log NoPicture after steps 1 and 3.
void CallLogLibrary::logHostedTick(const SimTickResult &result) {
    int picture = 0;
    for (int s = 1; s <= result.steps; ++s) {
        ++steps;
        calls.push_back("Step");
        if (picture < result.pictureCount && result.pictureSteps[std::size_t(picture)] == s)
            logPicture(result.pictures[std::size_t(picture++)].data());
        else
            calls.push_back("NoPicture");
    }
}
