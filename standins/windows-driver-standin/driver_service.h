// SPDX-License-Identifier: MIT
// Steering the stand-in driver from user mode: its kernel service installed, started, stopped
// and removed through the service manager, and its control device's mode and counts. Every
// wait has a generous deadline, for a loaded machine; nothing here sleeps to guess.
#pragma once

#include "standins/windows-driver-standin/standin_control.h"

#include <chrono>
#include <optional>
#include <string>

namespace gtusb {

// How long a start or a stop may take before it counts as failed.
inline constexpr std::chrono::seconds kServiceDeadline{120};

// Each returns an empty text on success, else why not in words.
// driverPath: the .sys file (a Windows path). recordFile: where every accepted frame is
// appended (a Windows path), or empty for none. A service left by an earlier run is replaced.
// The calling program must be 64-bit, as the driver is: Wine marks a service that a 32-bit
// program creates as one for the 32-bit side, where a 64-bit driver cannot start.
std::string installService(const std::string &driverPath, const std::string &recordFile);
// Returns once the device can be opened, or the deadline passed.
std::string startService();
// Returns once the device is gone, or the deadline passed. Handles still open stay, and every
// request on them fails.
std::string stopService();
std::string removeService();

std::string setMode(GtUsbMode mode);
std::optional<GtUsbCounts> counts(std::string *why = nullptr);

// "frames 3, end-of-frames 3, refused requests 0, opens 1", as the Linux stand-in tells its
// counts, then the Windows stand-in's own: ", refused opens 0, open 0, held 0, cancelled 0".
std::string countsText(const GtUsbCounts &counts);

} // namespace gtusb
