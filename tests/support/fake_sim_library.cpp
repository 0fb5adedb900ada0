// SPDX-License-Identifier: MIT
// A fake simulation library that records its calls.
#include "tests/support/fake_sim_library.h"

#include <algorithm>
#include <cstring>
#include <utility>

// Stands in for the simulation library with free functions that find their state through
// `current`, because plain function pointers carry no object. table() hands them out; calls are
// logged as text by record() and answered from the queues a test filled beforehand, front first.
// Step and picture calls are logged only while recordSteps is set, and fault queries not at all. A
// FakeSimLibrary must be alive whenever one of them runs, since fake() dereferences the pointer as
// it is.
FakeSimLibrary *FakeSimLibrary::current = nullptr;

namespace {

FakeSimLibrary &fake() {
    return *FakeSimLibrary::current;
}
void record(std::string call) {
    // The hook runs before the line is added, so whatever it causes to be logged stands ahead of
    // this call.
    if (fake().beforeEachCall)
        fake().beforeEachCall();
    fake().calls.push_back(std::move(call));
}
std::string num(unsigned value) {
    return std::to_string(value);
}

uint32_t GLOWTILE_CALL fakeInit(const char *path) {
    record("Init(" + std::string(path) + ")");
    if (!fake().faultSurvivesInit)
        fake().faultText.clear();
    // Handles count up: with the default of 7 the first Init returns 7 and the second 8.
    return fake().nextHandle++;
}
int32_t GLOWTILE_CALL fakeExit(uint32_t handle) {
    record("Exit(" + num(handle) + ")");
    return 0;
}
uint16_t GLOWTILE_CALL fakeStep(uint32_t handle) {
    if (fake().recordSteps)
        record("Step(" + num(handle) + ")");
    auto &results = fake().stepResults;
    if (results.empty())
        return 20;
    const uint16_t r = results.front();
    results.pop_front();
    return r;
}
uint16_t GLOWTILE_CALL fakeGetPicture(uint32_t handle, uint8_t *picture) {
    if (fake().recordSteps)
        record("GetPicture(" + num(handle) + ")");
    auto &results = fake().pictureResults;
    if (results.empty())
        return 0;
    const uint16_t r = results.front();
    results.pop_front();
    // A zero result leaves the queued picture for a later call, and a nonzero one with no picture
    // queued leaves the caller's buffer untouched.
    if (r != 0 && !fake().pictures.empty()) {
        std::memcpy(picture, fake().pictures.front().data(), GLOWTILE_PICTURE_SIZE);
        fake().pictures.pop_front();
    }
    return r;
}
int32_t GLOWTILE_CALL fakeSetKeyState(uint32_t handle, uint8_t keys) {
    record("SetKeyState(" + num(handle) + "," + num(keys) + ")");
    return 0;
}
int32_t GLOWTILE_CALL fakeSetSnesKeyState(uint32_t handle, uint8_t pad, uint16_t state) {
    record("SetSnesKeyState(" + num(handle) + "," + num(pad) + "," + num(state) + ")");
    return 0;
}
int32_t GLOWTILE_CALL fakeInfo(char *buffer, int32_t size) {
    record("Info(" + std::to_string(size) + ")");
    const auto &bytes = fake().infoBytes;
    std::memcpy(buffer, bytes.data(), std::min<std::size_t>(bytes.size(), std::size_t(size)));
    return 0;
}

// The pointer refers into faultText, so it holds only until that string changes.
const char *fakeFault() {
    return fake().faultText.empty() ? nullptr : fake().faultText.c_str();
}

} // namespace

SimFunctions FakeSimLibrary::table() {
    return {fakeInit, fakeExit, fakeStep, fakeGetPicture, fakeSetKeyState, fakeSetSnesKeyState,
            fakeInfo, nullptr,  fakeFault};
}

std::vector<std::string> FakeSimLibrary::callsWithoutTicks() const {
    std::vector<std::string> result;
    // rfind from position 0 can match only at the start, which makes it a prefix test.
    for (const auto &call : calls)
        if (call.rfind("Step(", 0) != 0 && call.rfind("GetPicture(", 0) != 0)
            result.push_back(call);
    return result;
}

int FakeSimLibrary::count(const std::string &prefix) const {
    return static_cast<int>(std::count_if(
        calls.begin(), calls.end(), [&](const std::string &c) { return c.rfind(prefix, 0) == 0; }));
}
