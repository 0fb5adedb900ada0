// SPDX-License-Identifier: MIT
// The three calls through which the front end talks to the display device's driver. They stand
// for the Windows calls CreateFileA, DeviceIoControl and CloseHandle; on POSIX they run over a
// Unix-domain socket. The output code reaches the device only through this interface, so tests
// hand it a fake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

using DeviceHandle = std::int32_t;
inline constexpr DeviceHandle kInvalidDeviceHandle = -1;

// How long the driver may take to answer an open or a request, on every platform; a call it
// leaves unanswered that long fails.
inline constexpr int kDriverReplyTimeoutMs = 1000;

class DeviceLink {
  public:
    virtual ~DeviceLink() = default;
    // CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr).
    // Returns kInvalidDeviceHandle when the open fails.
    virtual DeviceHandle createFile(const char *path) = 0;
    // DeviceIoControl without an overlapped structure: returns when the request is finished, or
    // has failed because the driver left it unanswered for kDriverReplyTimeoutMs.
    virtual bool deviceIoControl(DeviceHandle handle, std::uint32_t code, const void *input,
                                 std::size_t inputLength, void *output,
                                 std::size_t outputLength) = 0;
    virtual void closeHandle(DeviceHandle handle) = 0;

    // Why the last call that failed did, in words for the user ("no device at ..."); empty
    // when the link cannot tell. Read by the thread that made the call.
    virtual std::string lastError() const { return {}; }
};
