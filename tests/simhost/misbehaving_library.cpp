// SPDX-License-Identifier: MIT
// A simulation library that plays a trivial game until told to misbehave: a game file name that
// contains "crash" makes Step write through a null pointer, "hang" makes it never return,
// "exit" ends the process; with "late" in the name too, it misbehaves only from the eleventh step
// on. "chatty" (with any of those) makes every Step write 16 KiB to standard output and error,
// the last line "chatty step N". On Windows, "timer-proc" or "timer-window" starts a 10 ms timer
// in Init (with a TIMERPROC, or on a hidden window of its own): the picture's first LED counts
// its calls (up to 15), and its second lights when one came inside a call or a call inside
// one. On Windows,
// "box-init-N" or "box-step-N" shows a message box for N seconds inside Init or the first Step, as
// libraries of its era tell of a bad file, and closes it itself; such a game writes its calls, one
// letter each, to the game's path with ".log" added: B and b where the box opened and closed, ! for
// a call begun inside another. Init returns 8 for a path it can open as a file, else 7. Built
// without GlowTileSimInfo it is an incomplete library.
#if defined(NAMES_FROM_DEF)
// Exported by the .def file alone, under the names it gives: the header's declarations would
// export the functions under the compiler's names too.
#include <stdint.h>
#define GLOWTILE_CALL __stdcall
#define GLOWTILE_EXPORT
#define GLOWTILE_PICTURE_SIZE 520
#else
#include "simapi/glowtile_sim.h"
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

enum class Mode { Play, Crash, Hang, Exit };
Mode mode = Mode::Play;
bool chatty = false;
// The timer's calls, and whether one overlapped a call of the front end's.
uint8_t timerCalls = 0;
bool overlapped = false;
bool inTimer = false;
uint8_t counter = 0;
uint8_t lateFrom = 0;

std::FILE *callLog = nullptr;
int running = 0;

// Writes the call down for as long as it runs.
class Call {
  public:
    explicit Call(char letter) {
        overlapped = overlapped || inTimer;
        if (running++ > 0)
            write('!');
        write(letter);
    }
    ~Call() { --running; }
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;
    static void write(char letter) {
        if (callLog) {
            std::fputc(letter, callLog);
            std::fflush(callLog);
        }
    }
};

#if defined(_WIN32)
int boxInInit = 0;
int boxInStep = 0;

// The seconds after "box-WHERE-" in the path, or 0.
int boxSeconds(const char *path, const char *where) {
    const char *found = std::strstr(path, where);
    return found ? std::atoi(found + std::strlen(where)) : 0;
}

struct BoxCloser {
    DWORD thread;
    int seconds;
};

// The box alone: in a program's own process the thread's windows are the program's, too.
BOOL CALLBACK closeBox(HWND window, LPARAM) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (IsWindowVisible(window) && std::strcmp(name, "#32770") == 0)
        PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
}

DWORD WINAPI closeBoxLater(void *argument) {
    const BoxCloser closer = *static_cast<BoxCloser *>(argument);
    delete static_cast<BoxCloser *>(argument);
    Sleep(static_cast<DWORD>(closer.seconds) * 1000);
    EnumThreadWindows(closer.thread, closeBox, 0);
    return 0;
}

// A plain message box that the user would close; this library closes it itself.
void showBox(int seconds) {
    const HANDLE closer = CreateThread(nullptr, 0, closeBoxLater,
                                       new BoxCloser{GetCurrentThreadId(), seconds}, 0, nullptr);
    Call::write('B');
    MessageBoxA(nullptr, "The game file is damaged.", "GlowTileSimDll", MB_OK | MB_ICONWARNING);
    Call::write('b');
    WaitForSingleObject(closer, INFINITE);
    CloseHandle(closer);
}

void timerCalled() {
    overlapped = overlapped || running > 0;
    inTimer = true;
    if (timerCalls < 15)
        ++timerCalls;
    inTimer = false;
}

void CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD) {
    timerCalled();
}

LRESULT CALLBACK hiddenWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_TIMER) {
        timerCalled();
        return 0;
    }
    return DefWindowProcA(window, message, w, l);
}

UINT_PTR timer = 0;
HWND hiddenWindow = nullptr;

// As a library of its era starts its clock: a timer for the program's message loop to serve.
void startTimer(const char *path) {
    if (timer)
        KillTimer(hiddenWindow, timer);
    if (hiddenWindow)
        DestroyWindow(hiddenWindow);
    timer = 0;
    hiddenWindow = nullptr;
    timerCalls = 0;
    overlapped = false;
    if (std::strstr(path, "timer-proc")) {
        timer = SetTimer(nullptr, 0, 10, onTimer);
    } else if (std::strstr(path, "timer-window")) {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = hiddenWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "MisbehavingLibraryClock";
        RegisterClassA(&windowClass);
        hiddenWindow = CreateWindowA("MisbehavingLibraryClock", "", WS_OVERLAPPED, 0, 0, 1, 1,
                                     nullptr, nullptr, windowClass.hInstance, nullptr);
        // Without a display (Wine's tests) only a window for messages can be made.
        if (!hiddenWindow)
            hiddenWindow = CreateWindowA("MisbehavingLibraryClock", "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                         nullptr, windowClass.hInstance, nullptr);
        timer = SetTimer(hiddenWindow, 1, 10, nullptr);
    }
}
#endif

// The game's file name: the folders above it (the test's own, say) choose nothing.
const char *fileName(const char *path) {
    const char *name = path;
    for (const char *p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

} // namespace

extern "C" {
GLOWTILE_EXPORT uint32_t GLOWTILE_CALL GlowTileSimInit(const char *path) {
    const char *name = fileName(path);
#if defined(_WIN32)
    boxInInit = boxSeconds(name, "box-init-");
    boxInStep = boxSeconds(name, "box-step-");
    if (callLog)
        std::fclose(callLog);
    callLog =
        boxInInit || boxInStep ? std::fopen((std::string(path) + ".log").c_str(), "w") : nullptr;
#endif
    const Call call('I');
#if defined(_WIN32)
    if (boxInInit)
        showBox(boxInInit);
#endif
#if defined(_WIN32)
    startTimer(name);
#endif
    mode = std::strstr(name, "crash")  ? Mode::Crash
           : std::strstr(name, "hang") ? Mode::Hang
           : std::strstr(name, "exit") ? Mode::Exit
                                       : Mode::Play;
    chatty = std::strstr(name, "chatty") != nullptr;
    lateFrom = std::strstr(name, "late") ? 10 : 0;
    counter = 0;
    if (std::FILE *file = std::fopen(path, "rb")) {
        std::fclose(file);
        return 8;
    }
    return 7;
}
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimExit(uint32_t) {
    const Call call('E');
    return 0;
}
GLOWTILE_EXPORT uint16_t GLOWTILE_CALL GlowTileSimStep(uint32_t) {
    const Call call('S');
#if defined(_WIN32)
    if (boxInStep) {
        const int seconds = boxInStep;
        boxInStep = 0;
        showBox(seconds);
    }
#endif
    if (chatty) {
        static const std::string line = std::string(1023, '.') + "\n";
        for (int i = 0; i < 15; ++i)
            std::fputs(line.c_str(), i % 2 ? stdout : stderr);
        std::fflush(stdout);
        std::fprintf(stderr, "chatty step %d\n", counter + 1);
        std::fflush(stderr);
    }
    switch (counter >= lateFrom ? mode : Mode::Play) {
    case Mode::Crash: {
        volatile uint8_t *nowhere = nullptr;
        *nowhere = 1;
        break;
    }
    case Mode::Hang:
        for (;;) {
#if defined(_WIN32)
            Sleep(1000);
#else
            sleep(1);
#endif
        }
    case Mode::Exit:
#if defined(_WIN32)
        ExitProcess(7);
#else
        _exit(7);
#endif
    case Mode::Play:
        break;
    }
    ++counter;
    return counter % 4 == 0 ? 15 : 0;
}
GLOWTILE_EXPORT uint16_t GLOWTILE_CALL GlowTileSimGetPicture(uint32_t, uint8_t *picture) {
    const Call call('G');
    std::memset(picture, counter & 15, GLOWTILE_PICTURE_SIZE);
    picture[0] = timerCalls;
    picture[1] = overlapped ? 15 : 0;
    return 1;
}
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimSetKeyState(uint32_t, uint8_t) {
    const Call call('K');
    return 0;
}
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimSetSnesKeyState(uint32_t, uint8_t, uint16_t) {
    const Call call('P');
    return 0;
}
#if !defined(WITHOUT_INFO)
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimInfo(char *buffer, int32_t size) {
    const Call call('N');
    std::strncpy(buffer, "misbehaving test library", static_cast<std::size_t>(size - 1));
    return 0;
}
#endif
}
