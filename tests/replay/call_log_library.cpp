// SPDX-License-Identifier: MIT
// The call-logging function table.
#include "tests/replay/call_log_library.h"

#include "replay/picture_checksum.h"

#include <cstdio>
#include <cstring>
#include <span>

namespace {

// The constructor copies a given function table twice, one copy to call and one whose entries are
// replaced by static functions. Those functions reach the live object through a single static
// pointer, append a line to its list and forward their arguments unchanged, handing back the inner
// result. Input, step, init and exit calls log before they forward; picture fetches and batched
// ticks log afterwards, because their lines depend on what came back.
std::string pictureLine(std::span<const std::uint8_t> picture) {
    char text[40];
    std::snprintf(text, sizeof text, "Picture(%016llx)",
                  static_cast<unsigned long long>(pictureChecksum(picture)));
    return text;
}

// Keeps the folder out of the log, so the same game run from two places gives the same Init line:
// "/tmp/a/pong.gtbin" becomes "pong.gtbin". A path without a slash stays whole.
std::string fileName(const char *path) {
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

CallLogLibrary *CallLogLibrary::current_ = nullptr;

CallLogLibrary::CallLogLibrary(const SimFunctions &inner) : inner_(inner), table_(inner) {
    table_.init = &CallLogLibrary::init;
    table_.exit = &CallLogLibrary::exitSim;
    table_.step = &CallLogLibrary::step;
    table_.getPicture = &CallLogLibrary::getPicture;
    table_.setKeyState = &CallLogLibrary::setKeyState;
    table_.setSnesKeyState = &CallLogLibrary::setSnesKeyState;
    // A null tick stays null, so a caller that tests the entry sees the same abilities as in the
    // inner table.
    table_.tick = inner.tick ? &CallLogLibrary::tick : nullptr;
    current_ = this;
}

CallLogLibrary::~CallLogLibrary() {
    current_ = nullptr;
}

std::uint32_t CallLogLibrary::init(const char *path) {
    current_->calls.push_back("Init(" + fileName(path) + ")");
    return current_->inner_.init(path);
}

std::int32_t CallLogLibrary::exitSim(std::uint32_t handle) {
    current_->calls.push_back("Exit");
    return current_->inner_.exit(handle);
}

std::uint16_t CallLogLibrary::step(std::uint32_t handle) {
    current_->calls.push_back("Step");
    return current_->inner_.step(handle);
}

std::uint16_t CallLogLibrary::getPicture(std::uint32_t handle, std::uint8_t *picture) {
    // Fetched before logging, since the checksum reads the buffer this call fills.
    const std::uint16_t result = current_->inner_.getPicture(handle, picture);
    current_->calls.push_back(result ? pictureLine({picture, GLOWTILE_PICTURE_SIZE})
                                     : std::string("NoPicture"));
    return result;
}

std::int32_t CallLogLibrary::setKeyState(std::uint32_t handle, std::uint8_t keys) {
    current_->calls.push_back("Keys(" + std::to_string(keys) + ")");
    return current_->inner_.setKeyState(handle, keys);
}

std::int32_t CallLogLibrary::setSnesKeyState(std::uint32_t handle, std::uint8_t pad,
                                             std::uint16_t state) {
    current_->calls.push_back("Pad(" + std::to_string(pad) + "," + std::to_string(state) + ")");
    return current_->inner_.setSnesKeyState(handle, pad, state);
}

void CallLogLibrary::tick(std::uint32_t handle, int maxSteps, SimTickResult *result) {
    current_->inner_.tick(handle, maxSteps, result);
    int picture = 0;
    // Steps in pictureSteps count from 1 within the batch and must ascend. With steps = 3 and
    // pictureSteps = {2} the lines are Step, NoPicture, Step, Picture, Step, NoPicture.
    for (int s = 1; s <= result->steps; ++s) {
        current_->calls.push_back("Step");
        if (picture < result->pictureCount && result->pictureSteps[std::size_t(picture)] == s)
            current_->calls.push_back(pictureLine(result->pictures[std::size_t(picture++)]));
        else
            current_->calls.push_back("NoPicture");
    }
}
