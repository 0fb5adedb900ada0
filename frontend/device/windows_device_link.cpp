// SPDX-License-Identifier: MIT
// The device link on Windows: the driver's own calls, each with the time limit the POSIX link
// has. A handle travels as a 32-bit value, as Windows guarantees for kernel handles
// (HandleToLong / LongToHandle).
#include "frontend/device/call_watchdog.h"
#include "frontend/device/driver_reply.h"
#include "frontend/device/platform_device_link.h"

#include <chrono>
#include <functional>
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

// How often a cancel is tried again while the call it is meant for has not returned.
constexpr std::chrono::milliseconds kCancelRetry{50};

// Cancels the synchronous I/O that the thread waits in. Opened by its id afresh for each
// cancel: the thread is inside the guarded call meanwhile, so the id is that thread's.
void cancelIoOf(DWORD threadId) {
    const HANDLE thread = OpenThread(THREAD_TERMINATE, FALSE, threadId);
    if (thread != nullptr) {
        CancelSynchronousIo(thread);
        CloseHandle(thread);
    }
}

class WindowsDeviceLink final : public DeviceLink {
  public:
    DeviceHandle createFile(const char *path) override {
        HANDLE handle = INVALID_HANDLE_VALUE;
        DWORD error = 0;
        const bool late = guard([&] {
            handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                 nullptr);
            error = handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        });
        if (handle == INVALID_HANDLE_VALUE) {
            if (late) {
                lastError_ = describeNoAnswer();
            } else if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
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
        BOOL done = FALSE;
        DWORD error = 0;
        const bool late = guard([&] {
            DWORD returned = 0;
            done = DeviceIoControl(LongToHandle(handle), code, const_cast<void *>(input),
                                   static_cast<DWORD>(inputLength), output,
                                   static_cast<DWORD>(outputLength), &returned, nullptr);
            error = done == FALSE ? GetLastError() : 0;
        });
        // A request the driver answered counts, even when its answer met the cancel.
        if (done != FALSE) {
            return true;
        }
        // The driver's status as Windows hands it on; the POSIX link's driver sends the same
        // numbers, so both say it alike. A request cut short at the limit failed because the
        // driver did not answer, whatever the cancel made of it.
        if (late) {
            lastError_ = describeNoAnswer();
        } else if (deviceGone(error)) {
            lastError_ = "the device went away";
        } else {
            lastError_ = "the device refused (status " + std::to_string(error) + ")";
        }
        return false;
    }

    void closeHandle(DeviceHandle handle) override { CloseHandle(LongToHandle(handle)); }

    std::string lastError() const override { return lastError_; }

  private:
    // Runs one of the driver's calls on this thread, cancelled should the driver not answer
    // within the limit; whether it was.
    bool guard(const std::function<void()> &call) {
        const DWORD threadId = GetCurrentThreadId();
        return watchdog_.guard(call, [threadId] { cancelIoOf(threadId); });
    }

    std::string lastError_;
    // The close is not guarded: once no request is under way, the driver has nothing to hold.
    CallWatchdog watchdog_{std::chrono::milliseconds(kDriverReplyTimeoutMs), kCancelRetry};
};

} // namespace

std::unique_ptr<DeviceLink> makePlatformDeviceLink() {
    return std::make_unique<WindowsDeviceLink>();
}
