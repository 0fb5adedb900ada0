// SPDX-License-Identifier: MIT
// What a fault inside the library is called, and the lines that tell of it: composed in fixed
// buffers without allocating, since they are made where the program has just faulted.
#pragma once

#include <cstddef>
#include <cstdint>

enum class LibraryFault {
    AccessViolation,
    DivisionByZero,
    FloatingPoint,
    IllegalInstruction,
    BusError,
    StackOverflow,
    Abort,
    AbortAfterException,
    UncaughtException,
    Exit,
    ExitProcess,
};

// "an access violation (it read or wrote memory that is not its own)".
const char *faultWords(LibraryFault fault);
// The Windows program's exit status after the fault (the system's code for it where it has
// one), so that whoever started it can tell the faults apart too.
std::uint32_t faultExitStatus(LibraryFault fault);

// A line of text in a buffer of its own; what does not fit is cut.
class FaultText {
  public:
    FaultText &add(const char *text);
    FaultText &add(std::uint64_t number);
    const char *text() const { return text_; }
    std::size_t size() const { return size_; }

  private:
    char text_[512] = {};
    std::size_t size_ = 0;
};

// The call that faulted, as the handler found it.
struct FaultPlace {
    const char *function = "";
    // Step calls completed since the game's Init when the call began.
    std::uint64_t stepsDone = 0;
    bool inStep = false;
};

// The step the fault is told at: the one a Step ran, or the one a GetPicture or key call came
// after.
std::uint64_t faultStep(const FaultPlace &place);
// The last step that ended whole: where a recording cut short by the fault ends.
std::uint64_t lastWholeStep(const FaultPlace &place);
// "# cut short by a library fault at step 12: an access violation (...) in GlowTileSimStep\n"
FaultText recordingComment(LibraryFault fault, const FaultPlace &place);
// The line for the user, on standard error or in a message box.
FaultText faultMessage(LibraryFault fault, const FaultPlace &place, bool recordingKept);
