// SPDX-License-Identifier: MIT
// Faults inside the library's calls on POSIX: the signals a fault raises, and exit().
#include "frontend/shield/library_faults.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <unistd.h>

namespace libraryfaults {

namespace {

constexpr struct {
    int signal;
    LibraryFault fault;
} kSignals[] = {
    {SIGSEGV, LibraryFault::AccessViolation},
    {SIGBUS, LibraryFault::BusError},
    {SIGILL, LibraryFault::IllegalInstruction},
    {SIGFPE, LibraryFault::DivisionByZero},
    {SIGABRT, LibraryFault::Abort},
};

// The program's path and its environment with the message added, for the start that shows
// the message in a box: made up where the fault is told, in buffers of their own.
char programToStart[4096] = {};
char messageVariable[600] = {};
char *startEnvironment[512] = {};

struct sigaction before[sizeof kSignals / sizeof kSignals[0]];
std::atomic<bool> watched{false};

LibraryFault faultOf(int signal, const siginfo_t *info) {
    if (signal == SIGFPE && info && info->si_code != FPE_INTDIV && info->si_code != FPE_INTOVF)
        return LibraryFault::FloatingPoint;
    for (const auto &entry : kSignals)
        if (entry.signal == signal)
            return entry.fault;
    return LibraryFault::AccessViolation;
}

// Hands the signal to whoever had it before, or ends the program by it as the system would.
void passOn(int signal, siginfo_t *info, void *context, std::size_t index) {
    const struct sigaction &old = before[index];
    if ((old.sa_flags & SA_SIGINFO) && old.sa_sigaction) {
        old.sa_sigaction(signal, info, context);
        return;
    }
    if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) {
        old.sa_handler(signal);
        return;
    }
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
    // Delivered once the handler returns, as is a fault's own that happens again then.
    raise(signal);
}

void onSignal(int signal, siginfo_t *info, void *context) {
    std::size_t index = 0;
    while (index + 1 < sizeof kSignals / sizeof kSignals[0] && kSignals[index].signal != signal)
        ++index;
    if (const CallUnderWay *call = detail::callUnderWay())
        detail::tell(faultOf(signal, info), *call);
    passOn(signal, info, context, index);
}

void atExit() {
    if (const CallUnderWay *call = detail::callUnderWay())
        detail::tell(LibraryFault::Exit, *call);
}

} // namespace

void watch() {
    if (watched.exchange(true))
        return;
    // A stack of its own for the handler on this thread, the one that calls the library: a
    // library that overflows its stack leaves none to tell it on.
    static char handlerStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = handlerStack;
    stack.ss_size = sizeof handlerStack;
    sigaltstack(&stack, nullptr);
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        struct sigaction action {};
        action.sa_sigaction = onSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(kSignals[i].signal, &action, &before[i]);
    }
    std::atexit(atExit);
}

bool watching() {
    return watched.load();
}

// A library's exit() runs what atexit() set; its _exit() is not watched.
void watchExitsOf(const void *) {}

void tellInAWindow(const char *programPath) {
    if (std::strlen(programPath) < sizeof programToStart)
        std::strcpy(programToStart, programPath);
}

namespace detail {

void show(const FaultText &message) {
    // One write of the whole line: write(2) is safe here, stdio is not.
    FaultText line;
    line.add("glowtile-simulator: ").add(message.text()).add("\n");
    ssize_t written = ::write(STDERR_FILENO, line.text(), line.size());
    (void)written;
#if defined(__GLIBC__)
    if (programToStart[0] == '\0')
        return;
    FaultText variable;
    variable.add(kFaultMessageVariable).add("=").add(message.text());
    std::memcpy(messageVariable, variable.text(), variable.size() + 1);
    std::size_t count = 0;
    for (char **entry = environ; entry && *entry && count + 2 < std::size(startEnvironment);
         ++entry)
        startEnvironment[count++] = *entry;
    startEnvironment[count++] = messageVariable;
    startEnvironment[count] = nullptr;
    // _Fork(), unlike fork(), runs no handlers that could wait for a lock the fault holds;
    // the new process starts the program afresh at once and is not waited for.
    if (_Fork() == 0) {
        char *const arguments[] = {programToStart, nullptr};
        execve(programToStart, arguments, startEnvironment);
        _exit(127);
    }
#endif
}

void end(LibraryFault fault) {
    (void)fault;
    // As the fault would have: the default action of SIGABRT.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(SIGABRT, &plain, nullptr);
    std::abort();
}

} // namespace detail

} // namespace libraryfaults
