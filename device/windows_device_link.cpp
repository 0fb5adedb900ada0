// SPDX-License-Identifier: MIT
// The device link on Windows: the driver's own calls. A handle travels as a 32-bit value, as
// Windows guarantees for kernel handles (HandleToLong / LongToHandle).
#include "device/platform_device_link.h"

#include <string>

#include <windows.h>

namespace {

// ERROR_NO_SUCH_DEVICE, which mingw-w64's headers lack.
constexpr DWORD kNoSuchDevice = 433;

// Errors with which a request on a handle still open fails once its device is gone: Wine
// denies access, Windows says the device was removed or no longer exists.
bool deviceGone(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_DEVICE_REMOVED ||
           error == kNoSuchDevice || error == ERROR_DEV_NOT_EXIST;
}

class WindowsDeviceLink final : public DeviceLink {
  public:
    DeviceHandle createFile(const char *path) override {
        const HANDLE handle =
            CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
                lastError_ = std::string("no device at ") + path;
            } else {
                lastError_ =
                    std::string("cannot open ") + path + " (error " + std::to_string(error) + ")";
            }
            return kInvalidDeviceHandle;
        }
        lastError_.clear();
        return static_cast<DeviceHandle>(HandleToLong(handle));
    }

    bool deviceIoControl(DeviceHandle handle, std::uint32_t code, const void *input,
                         std::size_t inputLength, void *output, std::size_t outputLength) override {
        DWORD returned = 0;
        if (DeviceIoControl(LongToHandle(handle), code, const_cast<void *>(input),
                            static_cast<DWORD>(inputLength), output,
                            static_cast<DWORD>(outputLength), &returned, nullptr) != FALSE) {
            return true;
        }
        // The driver's status as Windows hands it on; the POSIX link's driver sends the same
        // numbers, so both say it alike.
        const DWORD error = GetLastError();
        lastError_ = deviceGone(error)
                         ? std::string("the device went away")
                         : "the device refused (status " + std::to_string(error) + ")";
        return false;
    }

    void closeHandle(DeviceHandle handle) override { CloseHandle(LongToHandle(handle)); }

    std::string lastError() const override { return lastError_; }

  private:
    std::string lastError_;
};

} // namespace

std::unique_ptr<DeviceLink> makePlatformDeviceLink() {
    return std::make_unique<WindowsDeviceLink>();
}
