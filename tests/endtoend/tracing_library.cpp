// SPDX-License-Identifier: MIT
// The recording library.
#include "tests/endtoend/tracing_library.h"

#include <algorithm>

namespace {
// Calls are noted before they are forwarded to the wrapped library, whose result is handed back;
// getPicture forwards first, because only the result tells whether there is a picture to copy.
std::string hexText(unsigned value, int digits) {
    std::string text(std::size_t(digits), '0');
    // Fills from the right, one hex digit per four bits, so 4 with two digits gives "04"; bits
    // beyond the width are dropped.
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[std::size_t(i)] = "0123456789abcdef"[value & 15];
    return text;
}
} // namespace

std::uint32_t TracingLibrary::init(const char *path) {
    calls.push_back("init");
    return inner_.init(path);
}

std::int32_t TracingLibrary::exit(std::uint32_t handle) {
    calls.push_back("exit");
    return inner_.exit(handle);
}

std::uint16_t TracingLibrary::step(std::uint32_t handle) {
    ++steps;
    // A run of steps shares one entry: "steps 11" becomes "steps 12". Any other traced call ends
    // the run, but getPicture adds no entry and so doesn't split it.
    if (!calls.empty() && calls.back().rfind("steps ", 0) == 0)
        calls.back() = "steps " + std::to_string(std::stoul(calls.back().substr(6)) + 1);
    else
        calls.push_back("steps 1");
    return inner_.step(handle);
}

std::uint16_t TracingLibrary::getPicture(std::uint32_t handle, std::uint8_t *picture) {
    const std::uint16_t result = inner_.getPicture(handle, picture);
    // The inner library has already been asked by now; only the report and the recording are held
    // back.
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
    calls.push_back("keys " + hexText(keys, 2));
    return inner_.setKeyState(handle, keys);
}

std::int32_t TracingLibrary::setSnesKeyState(std::uint32_t handle, std::uint8_t pad,
                                             std::uint16_t state) {
    keyCalls.push_back({pad, state});
    calls.push_back("pad " + std::to_string(pad) + " " + hexText(state, 4));
    return inner_.setSnesKeyState(handle, pad, state);
}
