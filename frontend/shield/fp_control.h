// SPDX-License-Identifier: MIT
// The x87 control word and MXCSR: which floating-point exceptions trap, the rounding and the
// precision. A library of the old kind sets them for itself; the program keeps its own.
#pragma once

#include <cstdint>

struct FpControl {
    std::uint16_t x87 = 0;
    std::uint32_t mxcsr = 0;
    bool operator==(const FpControl &) const = default;
};

#if defined(__i386__) || defined(__x86_64__)
inline FpControl readFpControl() {
    FpControl control;
    __asm__ __volatile__("fnstcw %0" : "=m"(control.x87));
    __asm__ __volatile__("stmxcsr %0" : "=m"(control.mxcsr));
    return control;
}

// Loads only what differs: a load costs more than a read, and the two are nearly always alike.
// The x87 exception flags are cleared first, so that a flag left by the other side's masked
// work cannot trap at the first x87 instruction once this side unmasks it.
inline void writeFpControl(const FpControl &control, const FpControl &now) {
    if (control.x87 != now.x87)
        __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(control.x87));
    if (control.mxcsr != now.mxcsr)
        __asm__ __volatile__("ldmxcsr %0" : : "m"(control.mxcsr));
}
#else
// Other processors: nothing is kept apart.
inline FpControl readFpControl() {
    return {};
}
inline void writeFpControl(const FpControl &, const FpControl &) {}
#endif
