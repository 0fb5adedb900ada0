// SPDX-License-Identifier: MIT
// The recording library.
#include "tests/endtoend/tracing_library.h"

#include <algorithm>

std::uint16_t TracingLibrary::step(std::uint32_t handle) {
    ++steps;
    return inner_.step(handle);
}

std::uint16_t TracingLibrary::getPicture(std::uint32_t handle, std::uint8_t *picture) {
    const std::uint16_t result = inner_.getPicture(handle, picture);
    if (withholdPictures)
        return 0;
    if (result != 0) {
        Picture &copy = pictures.emplace_back();
        std::copy_n(picture, copy.size(), copy.begin());
    }
    return result;
}

std::int32_t TracingLibrary::setKeyState(std::uint32_t handle, std::uint8_t keys) {
    keyCalls.push_back({-1, keys});
    return inner_.setKeyState(handle, keys);
}

std::int32_t TracingLibrary::setSnesKeyState(std::uint32_t handle, std::uint8_t pad,
                                             std::uint16_t state) {
    keyCalls.push_back({pad, state});
    return inner_.setSnesKeyState(handle, pad, state);
}
