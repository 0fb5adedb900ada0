// SPDX-License-Identifier: MIT
// Faults inside the library's calls on Windows: a vectored handler sees the system's exceptions
// before anything on the stack can, abort() raises SIGABRT, and exit() runs what atexit() set.
#include "frontend/shield/library_faults.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

#include <windows.h>

namespace libraryfaults {

namespace {

constexpr struct {
    DWORD code;
    LibraryFault fault;
} kExceptions[] = {
    {EXCEPTION_ACCESS_VIOLATION, LibraryFault::AccessViolation},
    {EXCEPTION_IN_PAGE_ERROR, LibraryFault::BusError},
    {EXCEPTION_DATATYPE_MISALIGNMENT, LibraryFault::BusError},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, LibraryFault::AccessViolation},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, LibraryFault::DivisionByZero},
    {EXCEPTION_INT_OVERFLOW, LibraryFault::DivisionByZero},
    {EXCEPTION_ILLEGAL_INSTRUCTION, LibraryFault::IllegalInstruction},
    {EXCEPTION_PRIV_INSTRUCTION, LibraryFault::IllegalInstruction},
    {EXCEPTION_STACK_OVERFLOW, LibraryFault::StackOverflow},
    {EXCEPTION_FLT_DENORMAL_OPERAND, LibraryFault::FloatingPoint},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, LibraryFault::FloatingPoint},
    {EXCEPTION_FLT_INEXACT_RESULT, LibraryFault::FloatingPoint},
    {EXCEPTION_FLT_INVALID_OPERATION, LibraryFault::FloatingPoint},
    {EXCEPTION_FLT_OVERFLOW, LibraryFault::FloatingPoint},
    {EXCEPTION_FLT_STACK_CHECK, LibraryFault::FloatingPoint},
    {EXCEPTION_FLT_UNDERFLOW, LibraryFault::FloatingPoint},
    {0xC00002B4u, LibraryFault::FloatingPoint}, // STATUS_FLOAT_MULTIPLE_FAULTS (SSE)
    {0xC00002B5u, LibraryFault::FloatingPoint}, // STATUS_FLOAT_MULTIPLE_TRAPS (SSE)
};

// C++ exceptions as the system sees them: Microsoft's compilers' and GCC's. They are often
// caught inside the library, so they are only noted.
constexpr DWORD kCxxExceptions[] = {0xE06D7363u, 0x20474343u};

std::atomic<bool> watched{false};

LONG CALLBACK onException(EXCEPTION_POINTERS *info) {
    CallUnderWay *call = detail::callUnderWay();
    if (!call)
        return EXCEPTION_CONTINUE_SEARCH;
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    for (const DWORD cxx : kCxxExceptions)
        if (code == cxx)
            call->exceptionRaised = true;
    for (const auto &entry : kExceptions)
        if (entry.code == code) {
            detail::tell(entry.fault, *call);
            TerminateProcess(GetCurrentProcess(), code);
        }
    return EXCEPTION_CONTINUE_SEARCH;
}

void onAbort(int) {
    if (const CallUnderWay *call = detail::callUnderWay())
        detail::end(call->exceptionRaised ? LibraryFault::AbortAfterException
                                          : LibraryFault::Abort);
}

void atExit() {
    if (const CallUnderWay *call = detail::callUnderWay())
        detail::tell(LibraryFault::Exit, *call);
}

DWORD WINAPI showBox(void *text) {
    MessageBoxA(nullptr, static_cast<const char *>(text), "GLOWtile Simulator",
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    return 0;
}

} // namespace

void watch() {
    if (watched.exchange(true))
        return;
    AddVectoredExceptionHandler(1, onException);
    // The C runtime's abort() would show its own box before it raises SIGABRT in a program
    // with a window: its line goes to standard error instead, and the box is ours.
    _set_error_mode(_OUT_TO_STDERR);
    std::signal(SIGABRT, onAbort);
    std::atexit(atExit);
}

bool watching() {
    return watched.load();
}

void tellInAWindow(const char *) {
    // A program started from the desktop has no standard error: show() uses a box then.
}

namespace detail {

void show(const FaultText &message) {
    FaultText line;
    line.add("glowtile-simulator: ").add(message.text()).add("\n");
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (error && error != INVALID_HANDLE_VALUE &&
        WriteFile(error, line.text(), DWORD(line.size()), &written, nullptr))
        return;
    // No standard error to read (started from the desktop): a box, on a thread of its own,
    // so that this thread, stopped inside the library, pumps no message of the program's.
    static FaultText boxText;
    boxText = message;
    if (const HANDLE thread =
            CreateThread(nullptr, 0, showBox, const_cast<char *>(boxText.text()), 0, nullptr))
        WaitForSingleObject(thread, INFINITE);
}

void end(LibraryFault fault) {
    if (const CallUnderWay *call = callUnderWay())
        tell(fault, *call);
    TerminateProcess(GetCurrentProcess(), faultExitStatus(fault));
    std::_Exit(int(faultExitStatus(fault)));
}

} // namespace detail

} // namespace libraryfaults
