// SPDX-License-Identifier: MIT
// A simulation library with the habits of libraries of its era, picked by the game's file name:
// "overrun-N" makes GetPicture write N bytes from the fifth step on; "fpstate" makes Init unmask
// the x87 exceptions and set MXCSR (rounding towards zero, exceptions unmasked), and each
// GetPicture then tells in its first byte whether the library still sees that state (1) or not (2),
// and on Windows in its second what state the code between its calls runs in (below).
// From the fifth Step on, "segv" writes through a null pointer, "divzero" divides by zero, "throw"
// throws a C++ exception out of Step, "abort" calls abort(), "exitprocess" ends the process
// (ExitProcess(3) on Windows, exit(3) elsewhere), "quickexit" calls _exit(3). Otherwise it plays:
// every step brings a new picture and asks for no pause.
#include "simapi/glowtile_sim.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

enum class Habit { Play, Segv, DivZero, Throw, Abort, Overflow, ExitProcess, QuickExit };
Habit habit = Habit::Play;
std::size_t overrunBytes = 0;
bool fpState = false;
std::uint8_t counter = 0;
std::uint32_t steps = 0;

constexpr std::uint16_t kOwnX87 = 0x0C60;    // exceptions unmasked but precision, chop
constexpr std::uint32_t kOwnMxcsr = 0x6000u; // every exception unmasked, towards zero

struct FpState {
    std::uint16_t x87 = 0;
    std::uint32_t mxcsr = 0;
};
constexpr FpState kOwnFp{kOwnX87, kOwnMxcsr};

void setOwnFpState() {
#if defined(__i386__) || defined(__x86_64__)
    const std::uint16_t x87 = kOwnX87;
    const std::uint32_t mxcsr = kOwnMxcsr;
    __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(x87));
    __asm__ __volatile__("ldmxcsr %0" : : "m"(mxcsr));
#endif
}

FpState readFpState() {
    FpState state;
#if defined(__i386__) || defined(__x86_64__)
    __asm__ __volatile__("fnstcw %0" : "=m"(state.x87));
    __asm__ __volatile__("stmxcsr %0" : "=m"(state.mxcsr));
#endif
    return state;
}

// The control bits only, not the flags of exceptions that came.
bool sameFp(const FpState &a, const FpState &b) {
    return (a.x87 & 0x1F3F) == (b.x87 & 0x1F3F) && (a.mxcsr & 0xFF80u) == (b.mxcsr & 0xFF80u);
}

bool seesOwnFpState() {
#if defined(__i386__) || defined(__x86_64__)
    return sameFp(readFpState(), kOwnFp);
#else
    return true;
#endif
}

#if defined(_WIN32)
// With "fpstate", each Step posts a message to a hidden window of the library's own, which the
// code that serves the thread's messages between the calls (the host's loop, the program's)
// hands on: what state that code runs in is the second byte of the next pictures. 2: the state
// the library found at the start of its Init (its program's own); 1: the library's own; 3:
// another; 0: no message was handed on yet.
FpState programFp;
std::uint8_t programSeen = 0;
HWND window = nullptr;

LRESULT CALLBACK onMessage(HWND to, UINT message, WPARAM w, LPARAM l) {
    if (message != WM_APP)
        return DefWindowProcW(to, message, w, l);
    const FpState seen = readFpState();
    programSeen = sameFp(seen, kOwnFp) ? 1 : sameFp(seen, programFp) ? 2 : 3;
    return 0;
}

void openWindow() {
    programSeen = 0;
    if (window)
        return;
    WNDCLASSW kind{};
    kind.lpfnWndProc = onMessage;
    kind.hInstance = GetModuleHandleW(nullptr);
    kind.lpszClassName = L"GlowTileHabitsFp";
    RegisterClassW(&kind);
    window = CreateWindowExW(0, kind.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             kind.hInstance, nullptr);
}
#endif

volatile int zero = 0;
int *volatile nowhere = nullptr;

// Each call keeps a page of its own on the stack, so the recursion cannot become a loop; it
// ends only where the stack does.
volatile bool deeper = true;
int recurse(int depth) {
    volatile char page[4096];
    page[0] = char(depth);
    return (deeper ? recurse(depth + 1) : 0) + page[0];
}

void misbehave() {
    switch (habit) {
    case Habit::Play:
        return;
    case Habit::Segv:
        *nowhere = 1;
        return;
    case Habit::DivZero:
        counter = std::uint8_t(counter / zero);
        return;
    case Habit::Throw:
        throw std::runtime_error("the game's state is broken");
    case Habit::Abort:
        std::abort();
    case Habit::Overflow:
        counter = std::uint8_t(recurse(0));
        return;
    case Habit::ExitProcess:
#if defined(_WIN32)
        ExitProcess(3);
#else
        std::exit(3);
#endif
    case Habit::QuickExit:
        _exit(3);
    }
}

// The folders above the game (the test's own, say) choose nothing.
const char *fileName(const char *path) {
    const char *name = path;
    for (const char *p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

} // namespace

extern "C" {
GLOWTILE_EXPORT uint32_t GLOWTILE_CALL GlowTileSimInit(const char *game) {
    const char *path = fileName(game);
    habit = std::strstr(path, "segv")          ? Habit::Segv
            : std::strstr(path, "divzero")     ? Habit::DivZero
            : std::strstr(path, "throw")       ? Habit::Throw
            : std::strstr(path, "abort")       ? Habit::Abort
            : std::strstr(path, "overflow")    ? Habit::Overflow
            : std::strstr(path, "exitprocess") ? Habit::ExitProcess
            : std::strstr(path, "quickexit")   ? Habit::QuickExit
                                               : Habit::Play;
    const char *overrun = std::strstr(path, "overrun-");
    overrunBytes = overrun ? std::size_t(std::atol(overrun + 8)) : 0;
    fpState = std::strstr(path, "fpstate") != nullptr;
    if (fpState) {
#if defined(_WIN32)
        programFp = readFpState();
        openWindow();
#endif
        setOwnFpState();
    }
    counter = 0;
    steps = 0;
    return 1;
}
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimExit(uint32_t) {
    return 0;
}
GLOWTILE_EXPORT uint16_t GLOWTILE_CALL GlowTileSimStep(uint32_t) {
    if (++steps >= 5)
        misbehave();
#if defined(_WIN32)
    if (fpState && window)
        PostMessageW(window, WM_APP, 0, 0);
#endif
    ++counter;
    return 0;
}
GLOWTILE_EXPORT uint16_t GLOWTILE_CALL GlowTileSimGetPicture(uint32_t, uint8_t *picture) {
    // Byte by byte, as an old library's own loop would: a memset would be the sanitizers' own
    // in their build, which stop the write before it reaches the guard page.
    const std::size_t bytes = steps >= 5 && overrunBytes > 520 ? overrunBytes : 520;
    volatile uint8_t *out = picture;
    for (std::size_t i = 0; i < bytes; ++i)
        out[i] = uint8_t(counter);
    if (fpState) {
        picture[0] = seesOwnFpState() ? 1 : 2;
#if defined(_WIN32)
        picture[1] = programSeen;
#endif
    }
    return 1;
}
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimSetKeyState(uint32_t, uint8_t) {
    return 0;
}
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimSetSnesKeyState(uint32_t, uint8_t, uint16_t) {
    return 0;
}
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimInfo(char *buffer, int32_t size) {
    const char text[] = "habits";
    if (buffer && size >= int32_t(sizeof text))
        std::memcpy(buffer, text, sizeof text);
    return int32_t(sizeof text);
}
}
