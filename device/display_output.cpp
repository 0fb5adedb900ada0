// SPDX-License-Identifier: MIT
// The display output's menu state and per-picture requests.
#include "device/display_output.h"

#include "device/frame.h"

void DisplayOutput::toggle() {
    shutdown();
    checked_ = !checked_;
    if (checked_) {
        handle_ = link_.createFile(kDevicePath);
    }
}

void DisplayOutput::send(const std::uint8_t *pixels) {
    if (handle_ == kInvalidDeviceHandle) {
        return;
    }
    const Frame frame = packFrame(pixels);
    link_.deviceIoControl(handle_, kFrameRequest, frame.data(), frame.size(), nullptr, 0);
    link_.deviceIoControl(handle_, kEndOfFrameRequest, nullptr, 0, nullptr, 0);
}

void DisplayOutput::shutdown() {
    if (handle_ != kInvalidDeviceHandle) {
        link_.closeHandle(handle_);
        handle_ = kInvalidDeviceHandle;
    }
}
