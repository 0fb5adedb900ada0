// SPDX-License-Identifier: MIT
// The stop signals on Windows: a GUI program has no terminal to lose, and Windows ends it by
// closing its window, which is Quit already. A run without a window hears the console it was
// started from: Ctrl+C, Ctrl+Break and closing it.
#include "app/stop_signals.h"

#include <QMetaObject>
#include <QPointer>

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>

namespace {

std::atomic<int> gCaught{0};
int gGraceSeconds = 0;
// Where the event loop hears it; the handler runs on a thread of its own.
std::mutex gMutex;
QPointer<QObject> gContext;
std::function<void()> gStop;

int signalOf(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
        return SIGINT;
    case CTRL_BREAK_EVENT:
        return SIGBREAK;
    default:      // the console closed, the user logs off, the system shuts down
        return 1; // as SIGHUP, which Windows does not have
    }
}

BOOL WINAPI noteControl(DWORD event) {
    int none = 0;
    const int signal = signalOf(event);
    // Asked twice: the system's own handler ends the program at once.
    if (!gCaught.compare_exchange_strong(none, signal))
        return FALSE;
    {
        const std::lock_guard lock(gMutex);
        if (gContext && gStop)
            QMetaObject::invokeMethod(gContext.data(), gStop, Qt::QueuedConnection);
    }
    // This thread waits out the grace; the system ends a program whose console closed a few
    // seconds after the handler returns anyway.
    Sleep(DWORD(gGraceSeconds) * 1000);
    std::_Exit(128 + signal);
}

} // namespace

StopSignals::StopSignals(int graceSeconds) {
    if (graceSeconds <= 0)
        return;
    gGraceSeconds = graceSeconds;
    // A GUI program has no console of its own: it hears the one it was started from.
    AttachConsole(ATTACH_PARENT_PROCESS);
    SetConsoleCtrlHandler(noteControl, TRUE);
}

StopSignals::~StopSignals() {
    if (gGraceSeconds > 0)
        SetConsoleCtrlHandler(noteControl, FALSE);
    const std::lock_guard lock(gMutex);
    gContext.clear();
    gStop = nullptr;
}

bool StopSignals::caught() {
    return gCaught != 0;
}

int StopSignals::caughtSignal() {
    return gCaught;
}

void StopSignals::whenCaught(QObject *context, std::function<void()> stop) {
    const std::lock_guard lock(gMutex);
    gContext = context;
    gStop = std::move(stop);
}
