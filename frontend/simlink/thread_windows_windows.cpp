// SPDX-License-Identifier: MIT
// Finding a library's own window among a thread's windows.
#include "frontend/simlink/thread_windows.h"

#include <windows.h>

#include <cstring>

namespace {

BOOL CALLBACK takeLibraryWindow(HWND window, LPARAM found) {
    if (!IsWindowVisible(window))
        return TRUE;
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    // Every class Qt registers for its windows begins so.
    if (std::strncmp(name, "Qt", 2) == 0)
        return TRUE;
    *reinterpret_cast<HWND *>(found) = window;
    return FALSE;
}

} // namespace

void *libraryWindowOfThread(unsigned long threadId) {
    HWND found = nullptr;
    EnumThreadWindows(threadId, takeLibraryWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

void bringWindowToFront(void *window) {
    const auto hwnd = static_cast<HWND>(window);
    BringWindowToTop(hwnd);
    SetForegroundWindow(hwnd);
}
