// SPDX-License-Identifier: MIT
// A simulation library that plays a trivial game until told to misbehave: a game path that
// contains "crash" makes Step write through a null pointer, "hang" makes it never return,
// "exit" ends the process, "chatty" makes every Step write 16 KiB to standard error and then play
// on; on Windows "box" makes Init show a message box for 4 s, which the library closes itself. Init
// returns 8 for a path it can open as a file, else 7. Built without GlowTileSimInfo it is an
// incomplete library.
#include "simapi/glowtile_sim.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

enum class Mode { Play, Crash, Hang, Exit, Chatty };
Mode mode = Mode::Play;
uint8_t counter = 0;

#if defined(_WIN32)
// A message box of the library's own, as such libraries show about a bad file, closed after a
// while by a timer of the library's thread, which the box's own message loop runs.
BOOL CALLBACK pressOk(HWND window, LPARAM) {
    if (IsWindowVisible(window))
        EndDialog(window, IDOK);
    return TRUE;
}

void CALLBACK closeTheBox(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    EnumThreadWindows(GetCurrentThreadId(), pressOk, 0);
    // Wakes the box's loop, which may wait for a message before it sees that it has ended.
    PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
}

void showBoxForAWhile() {
    SetTimer(nullptr, 0, 4000, closeTheBox);
    MessageBoxA(nullptr, "This game file is damaged.", "GlowTileSimDll", MB_OK);
}
#endif

} // namespace

extern "C" {
GLOWTILE_EXPORT uint32_t GLOWTILE_CALL GlowTileSimInit(const char *path) {
    mode = std::strstr(path, "crash")    ? Mode::Crash
           : std::strstr(path, "hang")   ? Mode::Hang
           : std::strstr(path, "exit")   ? Mode::Exit
           : std::strstr(path, "chatty") ? Mode::Chatty
                                         : Mode::Play;
    counter = 0;
#if defined(_WIN32)
    if (std::strstr(path, "box"))
        showBoxForAWhile();
#endif
    if (std::FILE *file = std::fopen(path, "rb")) {
        std::fclose(file);
        return 8;
    }
    return 7;
}
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimExit(uint32_t) {
    return 0;
}
GLOWTILE_EXPORT uint16_t GLOWTILE_CALL GlowTileSimStep(uint32_t) {
    switch (mode) {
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
    case Mode::Chatty: {
        static const std::string line = std::string(1023, '.') + "\n";
        for (int i = 0; i < 16; ++i)
            std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        break;
    }
    case Mode::Play:
        break;
    }
    ++counter;
    return counter % 4 == 0 ? 15 : 0;
}
GLOWTILE_EXPORT uint16_t GLOWTILE_CALL GlowTileSimGetPicture(uint32_t, uint8_t *picture) {
    std::memset(picture, counter & 15, GLOWTILE_PICTURE_SIZE);
    return 1;
}
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimSetKeyState(uint32_t, uint8_t) {
    return 0;
}
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimSetSnesKeyState(uint32_t, uint8_t, uint16_t) {
    return 0;
}
#if !defined(WITHOUT_INFO)
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimInfo(char *buffer, int32_t size) {
    std::strncpy(buffer, "misbehaving test library", static_cast<std::size_t>(size - 1));
    return 0;
}
#endif
}
