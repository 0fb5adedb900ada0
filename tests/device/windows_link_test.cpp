// SPDX-License-Identifier: MIT
// The Windows device link without a device: the open fails cleanly with the invalid handle,
// and a request on that handle fails instead of reaching anything.
#include "device/platform_device_link.h"
#include "tests/support/check.h"

#include <array>

int main() {
    const auto link = makePlatformDeviceLink();
    check::equal(link->createFile("\\\\.\\GtUsb0"), kInvalidDeviceHandle,
                 "no device: the open fails");
    std::array<unsigned char, 260> frame{};
    check::that(!link->deviceIoControl(kInvalidDeviceHandle, 0x00220040, frame.data(), frame.size(),
                                       nullptr, 0),
                "no device: a frame request fails");
    return check::finish();
}
