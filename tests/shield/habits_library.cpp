// SPDX-License-Identifier: MIT
// A simulation library with the habits of libraries of its era, picked by the game's file name:
// "overrun-N" makes GetPicture write N bytes from the fifth step on; "fpstate" makes Init unmask
// the x87 exceptions and set MXCSR (rounding towards zero, exceptions unmasked), and each
// GetPicture then tells in its first byte whether the library still sees that state (1) or not (2).
// From the fifth Step on, "segv" writes through a null pointer, "divzero" divides by zero, "throw"
// throws a C++ exception out of Step, "abort" calls abort(), "exitprocess" ends the process
// (ExitProcess(3) on Windows, exit(3) elsewhere). Otherwise it plays: every step brings a new
// picture and asks for no pause.
#include "simapi/glowtile_sim.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

enum class Habit { Play, Segv, DivZero, Throw, Abort, Overflow, ExitProcess };
Habit habit = Habit::Play;
std::size_t overrunBytes = 0;
bool fpState = false;
std::uint8_t counter = 0;
std::uint32_t steps = 0;

constexpr std::uint16_t kOwnX87 = 0x0C60;    // exceptions unmasked but precision, chop
constexpr std::uint32_t kOwnMxcsr = 0x6000u; // every exception unmasked, towards zero

void setOwnFpState() {
#if defined(__i386__) || defined(__x86_64__)
    const std::uint16_t x87 = kOwnX87;
    const std::uint32_t mxcsr = kOwnMxcsr;
    __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(x87));
    __asm__ __volatile__("ldmxcsr %0" : : "m"(mxcsr));
#endif
}

bool seesOwnFpState() {
#if defined(__i386__) || defined(__x86_64__)
    std::uint16_t x87 = 0;
    std::uint32_t mxcsr = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(x87));
    __asm__ __volatile__("stmxcsr %0" : "=m"(mxcsr));
    return (x87 & 0x1F3F) == (kOwnX87 & 0x1F3F) && (mxcsr & 0xFF80u) == kOwnMxcsr;
#else
    return true;
#endif
}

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
                                               : Habit::Play;
    const char *overrun = std::strstr(path, "overrun-");
    overrunBytes = overrun ? std::size_t(std::atol(overrun + 8)) : 0;
    fpState = std::strstr(path, "fpstate") != nullptr;
    if (fpState)
        setOwnFpState();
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
    ++counter;
    return 0;
}
GLOWTILE_EXPORT uint16_t GLOWTILE_CALL GlowTileSimGetPicture(uint32_t, uint8_t *picture) {
    std::memset(picture, counter, steps >= 5 && overrunBytes > 520 ? overrunBytes : 520);
    if (fpState)
        picture[0] = seesOwnFpState() ? 1 : 2;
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
