// SPDX-License-Identifier: MIT
// The device link on Windows: the driver's own calls. A handle travels as a 32-bit value, as
// Windows guarantees for kernel handles (HandleToLong / LongToHandle).
#include "device/platform_device_link.h"

#include <windows.h>

namespace {

class WindowsDeviceLink final : public DeviceLink {
  public:
    DeviceHandle createFile(const char *path) override {
        const HANDLE handle =
            CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            return kInvalidDeviceHandle;
        }
        return static_cast<DeviceHandle>(HandleToLong(handle));
    }

    bool deviceIoControl(DeviceHandle handle, std::uint32_t code, const void *input,
                         std::size_t inputLength, void *output, std::size_t outputLength) override {
        DWORD returned = 0;
        return DeviceIoControl(LongToHandle(handle), code, const_cast<void *>(input),
                               static_cast<DWORD>(inputLength), output,
                               static_cast<DWORD>(outputLength), &returned, nullptr) != FALSE;
    }

    void closeHandle(DeviceHandle handle) override { CloseHandle(LongToHandle(handle)); }
};

} // namespace

std::unique_ptr<DeviceLink> makePlatformDeviceLink() {
    return std::make_unique<WindowsDeviceLink>();
}
