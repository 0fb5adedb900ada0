// SPDX-License-Identifier: MIT
// The recording function table.
#include "tests/endtoend/recording_library.h"

#include <algorithm>

// Replaces four entries in a copy of the given function table with recording versions; entries
// left alone still lead straight to the inner library. The static functions get no object pointer,
// so they reach the recorder through current_, which the constructor sets and the destructor
// clears. The table may therefore be called only while its recorder lives.
RecordingLibrary *RecordingLibrary::current_ = nullptr;

RecordingLibrary::RecordingLibrary(const SimFunctions &inner) : inner_(inner), table_(inner) {
    table_.step = &RecordingLibrary::step;
    table_.getPicture = &RecordingLibrary::getPicture;
    table_.setKeyState = &RecordingLibrary::setKeyState;
    table_.setSnesKeyState = &RecordingLibrary::setSnesKeyState;
    current_ = this;
}

RecordingLibrary::~RecordingLibrary() {
    current_ = nullptr;
}

std::uint16_t RecordingLibrary::step(std::uint32_t handle) {
    ++current_->steps;
    return current_->inner_.step(handle);
}

std::uint16_t RecordingLibrary::getPicture(std::uint32_t handle, std::uint8_t *picture) {
    const std::uint16_t result = current_->inner_.getPicture(handle, picture);
    // The library has been asked by now, so withholding hides its answer but not the call.
    if (current_->withholdPictures) {
        return 0;
    }
    if (result != 0) {
        // Only a nonzero result is recorded.
        Picture &copy = current_->pictures.emplace_back();
        std::copy_n(picture, copy.size(), copy.begin());
    }
    return result;
}

std::int32_t RecordingLibrary::setKeyState(std::uint32_t handle, std::uint8_t keys) {
    current_->keyCalls.push_back({-1, keys});
    return current_->inner_.setKeyState(handle, keys);
}

std::int32_t RecordingLibrary::setSnesKeyState(std::uint32_t handle, std::uint8_t pad,
                                               std::uint16_t state) {
    current_->keyCalls.push_back({pad, state});
    return current_->inner_.setSnesKeyState(handle, pad, state);
}
