// SPDX-License-Identifier: MIT
// The device link of the platform the program runs on: the driver's own calls on Windows, a
// Unix-domain socket to the driver elsewhere.
#pragma once

#include "frontend/device/device_link.h"

#include <memory>

std::unique_ptr<DeviceLink> makePlatformDeviceLink();
