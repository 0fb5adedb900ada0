// SPDX-License-Identifier: MIT
// The step timer on Qt's event loop.
#include "frontend/session/qt_step_timer.h"

#if defined(_WIN32)
#include <windows.h>
// After windows.h, which it needs.
#include <timeapi.h>
#endif

#include <chrono>

namespace {

#if defined(_WIN32)
#ifndef PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION
#define PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION 0x4
#endif

// Windows 11 lowers the timer resolution of a process whose windows are all hidden or
// minimised, which would make a minimised game (heard, or shown on the device) run slow; the
// process opts out. Asked by name: older systems lack the call or the setting, and keep 1 ms.
void keepTimerResolutionWhenHidden() {
    using SetInformation = BOOL(WINAPI *)(HANDLE, PROCESS_INFORMATION_CLASS, LPVOID, DWORD);
    const auto set = reinterpret_cast<SetInformation>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetProcessInformation")));
    if (!set)
        return;
    PROCESS_POWER_THROTTLING_STATE state{};
    state.Version = PROCESS_POWER_THROTTLING_CURRENT_VERSION;
    state.ControlMask = PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION;
    state.StateMask = 0;
    set(GetCurrentProcess(), ProcessPowerThrottling, &state, sizeof state);
}
#endif

} // namespace

QtStepTimer::QtStepTimer() {
#if defined(_WIN32)
    // The game asks for its pace to the ms; the system's timer otherwise ticks every 15.6 ms.
    timeBeginPeriod(1);
    keepTimerResolutionWhenHidden();
#endif
    // A coarse timer may move a tick by several ms.
    lead_.setTimerType(Qt::PreciseTimer);
    every_.setTimerType(Qt::PreciseTimer);
    lead_.setSingleShot(true);
    QObject::connect(&lead_, &QTimer::timeout, [this] {
        every_.start(periodMs_);
        expired();
    });
    QObject::connect(&every_, &QTimer::timeout, [this] { expired(); });
}

QtStepTimer::~QtStepTimer() {
#if defined(_WIN32)
    timeEndPeriod(1);
#endif
}

void QtStepTimer::arm(const TickPace::Arm &arm) {
    lead_.stop();
    every_.stop();
    periodMs_ = arm.periodMs;
    if (periodMs_ == 0)
        return;
    // Qt counts whole ms: rounded up, a lead never ends before the tick is due.
    const auto first = std::chrono::ceil<std::chrono::milliseconds>(arm.first);
    if (first.count() == periodMs_)
        every_.start(periodMs_);
    else
        lead_.start(static_cast<int>(first.count()));
}
