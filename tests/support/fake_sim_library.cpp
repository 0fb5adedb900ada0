// SPDX-License-Identifier: MIT
// A fake simulation library that records its calls.
#include "tests/support/fake_sim_library.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

std::string num(unsigned value) {
    return std::to_string(value);
}

// Marks a call as running for as long as it lasts.
class Running {
  public:
    // The test reads the count before this call joins it: the first call sees 0, a call made from
    // inside it sees 1 and sets the flag. Nothing here clears the flag, so an overlap stays
    // visible after both calls have ended.
    Running(int &count, bool &nested) : count_(count) {
        if (count_++ > 0)
            nested = true;
    }
    // Runs on every way out, early returns included, so each call takes back the one it added.
    ~Running() { --count_; }
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;

  private:
    int &count_;
};

} // namespace

// The hook gets the parameter, not the entry in the log: a hook that calls the library again grows
// the log, which may move its strings. The lines of such inner calls stand after the outer one.
void FakeSimLibrary::record(std::string call) {
    if (beforeEachCall)
        beforeEachCall();
    calls.push_back(call);
    if (duringCall)
        duringCall(call);
}

std::uint32_t FakeSimLibrary::init(const char *path) {
    Running running(running_, nested);
    record("Init(" + std::string(path) + ")");
    // Comes after record(), so both hooks still see the old fault during Init.
    if (!faultSurvivesInit)
        faultText.clear();
    return nextHandle++;
}

std::int32_t FakeSimLibrary::exit(std::uint32_t handle) {
    Running running(running_, nested);
    record("Exit(" + num(handle) + ")");
    return 0;
}

std::uint16_t FakeSimLibrary::step(std::uint32_t handle) {
    Running running(running_, nested);
    // With recordSteps off neither hook runs, as they belong to record(), but the scripted result
    // is still used up.
    if (recordSteps)
        record("Step(" + num(handle) + ")");
    if (stepResults.empty())
        return 20;
    const std::uint16_t r = stepResults.front();
    stepResults.pop_front();
    return r;
}

std::uint16_t FakeSimLibrary::getPicture(std::uint32_t handle, std::uint8_t *picture) {
    Running running(running_, nested);
    if (recordSteps)
        record("GetPicture(" + num(handle) + ")");
    if (pictureResults.empty())
        return 0;
    const std::uint16_t r = pictureResults.front();
    pictureResults.pop_front();
    // A result of 0 leaves the picture queued: with results 0, 1 and one picture, the second call
    // delivers it. A non-zero result with no picture left is returned with the buffer untouched.
    if (r != 0 && !pictures.empty()) {
        std::memcpy(picture, pictures.front().data(), kLedCount);
        pictures.pop_front();
    }
    return r;
}

std::int32_t FakeSimLibrary::setKeyState(std::uint32_t handle, std::uint8_t keys) {
    Running running(running_, nested);
    record("SetKeyState(" + num(handle) + "," + num(keys) + ")");
    return 0;
}

std::int32_t FakeSimLibrary::setSnesKeyState(std::uint32_t handle, std::uint8_t pad,
                                             std::uint16_t state) {
    Running running(running_, nested);
    record("SetSnesKeyState(" + num(handle) + "," + num(pad) + "," + num(state) + ")");
    return 0;
}

std::int32_t FakeSimLibrary::info(char *buffer, std::int32_t size) {
    Running running(running_, nested);
    record("Info(" + std::to_string(size) + ")");
    // The 12 bytes of "Fake library" asked for with size 8 give the first 8.
    std::memcpy(buffer, infoBytes.data(),
                std::min<std::size_t>(infoBytes.size(), std::size_t(size)));
    return 0;
}

void FakeSimLibrary::tick(std::uint32_t handle, int maxSteps, SimTickResult &result,
                          const PictureArrived &arrived) {
    // This path is left before Running starts: the base class's tick makes its own step and
    // getPicture calls, which would otherwise count as nested.
    if (!hostedTick) {
        SimLibrary::tick(handle, maxSteps, result, arrived);
        return;
    }
    Running running(running_, nested);
    hostedTick(handle, maxSteps, result);
}

std::vector<std::string> FakeSimLibrary::callsWithoutTicks() const {
    std::vector<std::string> result;
    for (const auto &call : calls)
        if (call.rfind("Step(", 0) != 0 && call.rfind("GetPicture(", 0) != 0)
            result.push_back(call);
    return result;
}

// Only the start of a line is compared, so "Step(7" counts "Step(7)" and also "Step(70)".
int FakeSimLibrary::count(const std::string &prefix) const {
    return static_cast<int>(std::count_if(
        calls.begin(), calls.end(), [&](const std::string &c) { return c.rfind(prefix, 0) == 0; }));
}
