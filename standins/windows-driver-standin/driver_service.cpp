// SPDX-License-Identifier: MIT
// The stand-in driver's service and control device, through the Win32 service manager and
// DeviceIoControl.
#include "standins/windows-driver-standin/driver_service.h"

#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

#include <windows.h>

namespace gtusb {

namespace {

using Clock = std::chrono::steady_clock;
// How often a wait looks again; the deadline, not this, decides whether it failed.
constexpr std::chrono::milliseconds kPoll{20};

std::string lastErrorText(const char *what, DWORD error = GetLastError()) {
    return std::string(what) + " failed (error " + std::to_string(error) + ")";
}

std::wstring wide(const std::string &text) {
    if (text.empty()) {
        return {};
    }
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring result(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), result.data(), length);
    return result;
}

struct CloseService {
    void operator()(SC_HANDLE handle) const { CloseServiceHandle(handle); }
};
using ServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, CloseService>;

// The manager, and the stand-in's service in it; why not when either cannot be opened.
struct OpenedService {
    ServiceHandle manager;
    ServiceHandle service;
    std::string why;
};

OpenedService openService() {
    OpenedService opened;
    opened.manager.reset(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!opened.manager) {
        opened.why = lastErrorText("OpenSCManager");
        return opened;
    }
    opened.service.reset(
        OpenServiceW(opened.manager.get(), GTUSB_SERVICE_NAME, SERVICE_ALL_ACCESS));
    if (!opened.service) {
        opened.why = lastErrorText("OpenService");
    }
    return opened;
}

std::optional<DWORD> serviceState(SC_HANDLE service) {
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(service, &status)) {
        return std::nullopt;
    }
    return status.dwCurrentState;
}

// Whether the control device opens now; error is GetLastError() when it does not.
bool controlOpens(DWORD &error) {
    const HANDLE handle = CreateFileA(GTUSB_CONTROL_PATH, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    CloseHandle(handle);
    return true;
}

template <typename Done> bool waitFor(Done done) {
    const auto deadline = Clock::now() + kServiceDeadline;
    while (!done()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

std::string control(DWORD code, const void *input, DWORD inputLength, void *output,
                    DWORD outputLength) {
    const HANDLE handle = CreateFileA(GTUSB_CONTROL_PATH, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return lastErrorText("opening the stand-in's control device");
    }
    DWORD returned = 0;
    const BOOL ok = DeviceIoControl(handle, code, const_cast<void *>(input), inputLength, output,
                                    outputLength, &returned, nullptr);
    const DWORD error = GetLastError();
    CloseHandle(handle);
    if (!ok) {
        return lastErrorText("the control request", error);
    }
    if (returned != outputLength) {
        return "the control request returned " + std::to_string(returned) + " bytes";
    }
    return {};
}

} // namespace

std::string installService(const std::string &driverPath, const std::string &recordFile) {
    const ServiceHandle manager{OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)};
    if (!manager) {
        return lastErrorText("OpenSCManager");
    }
    if (const ServiceHandle old{
            OpenServiceW(manager.get(), GTUSB_SERVICE_NAME, SERVICE_ALL_ACCESS)};
        old) {
        SERVICE_STATUS status{};
        ControlService(old.get(), SERVICE_CONTROL_STOP, &status);
        DeleteService(old.get());
    }
    const std::wstring path = wide(driverPath);
    const ServiceHandle service{CreateServiceW(
        manager.get(), GTUSB_SERVICE_NAME, L"GLOWtile display stand-in", SERVICE_ALL_ACCESS,
        SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, path.c_str(), nullptr,
        nullptr, nullptr, nullptr, nullptr)};
    if (!service) {
        return lastErrorText("CreateService");
    }
    if (recordFile.empty()) {
        return {};
    }
    const std::wstring ntPath = L"\\??\\" + wide(recordFile);
    const LSTATUS status = RegSetKeyValueW(
        HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Services\\" GTUSB_SERVICE_NAME,
        GTUSB_RECORD_VALUE, REG_SZ, ntPath.c_str(), DWORD((ntPath.size() + 1) * sizeof(wchar_t)));
    return status == ERROR_SUCCESS ? std::string() : lastErrorText("RegSetKeyValue", DWORD(status));
}

std::string startService() {
    const OpenedService opened = openService();
    if (!opened.why.empty()) {
        return opened.why;
    }
    const SC_HANDLE service = opened.service.get();
    if (!StartServiceW(service, 0, nullptr) && GetLastError() != ERROR_SERVICE_ALREADY_RUNNING) {
        return lastErrorText("StartService");
    }
    DWORD error = 0;
    if (!waitFor([&] { return controlOpens(error); })) {
        return "the stand-in's device did not appear (error " + std::to_string(error) + ")";
    }
    return {};
}

std::string stopService() {
    const OpenedService opened = openService();
    if (!opened.why.empty()) {
        return opened.why;
    }
    const SC_HANDLE service = opened.service.get();
    SERVICE_STATUS status{};
    if (!ControlService(service, SERVICE_CONTROL_STOP, &status) &&
        GetLastError() != ERROR_SERVICE_NOT_ACTIVE) {
        return lastErrorText("ControlService");
    }
    if (!waitFor([&] { return serviceState(service) == SERVICE_STOPPED; })) {
        return "the stand-in's service did not stop";
    }
    DWORD error = 0;
    if (!waitFor([&] { return !controlOpens(error); })) {
        return "the stand-in's device stayed";
    }
    return {};
}

std::string removeService() {
    const OpenedService opened = openService();
    if (!opened.why.empty()) {
        return opened.why;
    }
    const SC_HANDLE service = opened.service.get();
    return DeleteService(service) ? std::string() : lastErrorText("DeleteService");
}

std::string setMode(GtUsbMode mode) {
    const std::uint32_t value = mode;
    return control(GTUSB_CONTROL_SET_MODE, &value, sizeof value, nullptr, 0);
}

std::optional<GtUsbCounts> counts(std::string *why) {
    GtUsbCounts result{};
    std::string failed = control(GTUSB_CONTROL_COUNTS, nullptr, 0, &result, sizeof result);
    if (!failed.empty()) {
        if (why != nullptr) {
            *why = std::move(failed);
        }
        return std::nullopt;
    }
    return result;
}

std::string countsText(const GtUsbCounts &counts) {
    return "frames " + std::to_string(counts.frames) + ", end-of-frames " +
           std::to_string(counts.endOfFrames) + ", refused requests " +
           std::to_string(counts.refusedRequests) + ", opens " + std::to_string(counts.opens) +
           ", refused opens " + std::to_string(counts.refusedOpens) + ", open " +
           std::to_string(counts.openNow) + ", held " + std::to_string(counts.held) +
           ", cancelled " + std::to_string(counts.cancelled);
}

} // namespace gtusb
