// SPDX-License-Identifier: MIT
// Faults inside a library that runs in this process: while one of its calls is under way, a
// fault there (on Linux SIGSEGV, SIGFPE, SIGBUS, SIGILL, SIGABRT; on Windows the exceptions the
// system raises and abort()) or an exit the library makes is told to the user, and what a
// recording holds is written with its end line, before the program ends. Faults outside the
// library's calls go on as they would have.
#pragma once

#include "frontend/shield/fault_words.h"

#include <cstdint>

namespace libraryfaults {

// The call under way on this thread, as a fault finds it.
struct CallUnderWay {
    FaultPlace place;
    // Windows: a C++ exception was raised during the call (an abort() that follows is most
    // likely the end of one that was not caught).
    bool exceptionRaised = false;
};

// Marks the call under way on this thread for as long as it lives.
class CallMark {
  public:
    explicit CallMark(CallUnderWay &call);
    ~CallMark();
    CallMark(const CallMark &) = delete;
    CallMark &operator=(const CallMark &) = delete;

  private:
    CallUnderWay *outer_;
};

// Written at a fault, on the thread that faulted and with the program stopped inside the
// library: only plain writes of what is already in memory, no allocation and no lock. Gets the
// comment line to write and the step the end line names; true when it was written.
using LastWords = bool (*)(void *context, const char *comment, std::uint64_t endStep);
// One at a time (the program's input recording); clearLastWords() forgets it only when it is
// still this context's.
void setLastWords(LastWords words, void *context);
void clearLastWords(void *context);

// The call of the library under way on this thread, or nullptr between calls: a fault while
// one runs is the library's, also where it lies in a system library that the library called.
const CallUnderWay *callUnderWayHere();

// Sets the handlers up once; later calls do nothing. The program does this, not the library
// host, which tells its front end of faults in its own way.
void watch();
bool watching();
// Windows: the library's own ways out of the process (its imports of ExitProcess, and of its C
// runtime's exit(), _exit(), _Exit() and abort()) go through the watch, so that one inside a
// call is told too; they go on to the real function after. Given any address inside the
// library, once it is loaded; only while the program watches. Elsewhere it does nothing.
void watchExitsOf(const void *addressInLibrary);
// The program with a window: the user also reads the message in a box. On Windows the program
// shows it itself; elsewhere a fresh start of the program (this path) shows it, since nothing
// of the toolkit may run where the library faulted. kFaultMessageVariable names the message
// for that start.
void tellInAWindow(const char *programPath);
inline constexpr const char *kFaultMessageVariable = "GLOWTILE_LIBRARY_FAULT";

// A fault found by the program itself (a C++ exception that left the library): told as a
// caught one is, then the program ends.
[[noreturn]] void endAtFault(LibraryFault fault);

namespace detail {
CallUnderWay *callUnderWay();
// Writes the recording's last words and tells the user: the part both platforms share.
void tell(LibraryFault fault, const CallUnderWay &call);
// The platform's way to put the line before the user.
void show(const FaultText &message);
[[noreturn]] void end(LibraryFault fault);
} // namespace detail

} // namespace libraryfaults
