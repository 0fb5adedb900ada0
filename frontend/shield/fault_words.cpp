// SPDX-License-Identifier: MIT
// The words of a library fault.
#include "frontend/shield/fault_words.h"

namespace {

// Turns a fault and the place it struck into an exit status and two lines of text. One table
// supplies both words and status, and FaultText gathers the pieces in its own array, so nothing is
// allocated on the way. Both lines take their step number from faultStep() and therefore agree on
// it.
constexpr struct {
    LibraryFault fault;
    std::uint32_t exitStatus;
    const char *words;
} kFaults[] = {
    {LibraryFault::AccessViolation, 0xC0000005u,
     "an access violation (it read or wrote memory that is not its own)"},
    {LibraryFault::DivisionByZero, 0xC0000094u, "an integer division by zero"},
    {LibraryFault::FloatingPoint, 0xC0000090u,
     "a floating-point exception (one it unmasked itself)"},
    {LibraryFault::IllegalInstruction, 0xC000001Du, "an illegal instruction"},
    {LibraryFault::BusError, 0xC0000006u, "a bus error (memory that could not be read)"},
    {LibraryFault::StackOverflow, 0xC00000FDu, "a stack overflow"},
    {LibraryFault::Abort, 3u, "it called abort()"},
    {LibraryFault::AbortAfterException, 3u,
     "it called abort() after throwing a C++ exception (most likely one it did not catch)"},
    {LibraryFault::UncaughtException, 0xE06D7363u,
     "a C++ exception that it did not catch left the library"},
    {LibraryFault::Exit, 3u, "it ended the program itself (exit)"},
    {LibraryFault::ExitProcess, 3u, "it ended the program itself (ExitProcess)"},
};

} // namespace

// The words are string literals and stay valid for the whole run. A fault without a row still
// compiles and falls back to the general wording.
const char *faultWords(LibraryFault fault) {
    for (const auto &entry : kFaults)
        if (entry.fault == fault)
            return entry.words;
    return "a fault";
}

// Several faults share status 3, which is also the fallback, so the status alone does not always
// identify the fault.
std::uint32_t faultExitStatus(LibraryFault fault) {
    for (const auto &entry : kFaults)
        if (entry.fault == fault)
            return entry.exitStatus;
    return 3u;
}

FaultText &FaultText::add(const char *text) {
    // One byte is held back for the terminator, so at most 511 characters fit. A null text adds
    // nothing.
    while (text && *text && size_ + 1 < sizeof text_)
        text_[size_++] = *text++;
    text_[size_] = '\0';
    return *this;
}

FaultText &FaultText::add(std::uint64_t number) {
    // The largest 64-bit number has 20 digits, so 24 places are enough.
    char digits[24];
    int count = 0;
    // Digits come out lowest first, 120 as 0, 2, 1, and are copied backwards below. Testing at the
    // end lets zero yield one digit.
    do {
        digits[count++] = char('0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (count > 0 && size_ + 1 < sizeof text_)
        text_[size_++] = digits[--count];
    text_[size_] = '\0';
    return *this;
}

// With 11 steps done, a fault inside the next Step is told at 12, one in a later picture call at
// 11.
std::uint64_t faultStep(const FaultPlace &place) {
    return place.stepsDone + (place.inStep ? 1 : 0);
}

std::uint64_t lastWholeStep(const FaultPlace &place) {
    const std::uint64_t step = faultStep(place);
    // Zero is kept as it is, since the unsigned subtraction would wrap around.
    return step == 0 ? 0 : step - 1;
}

// The function name is copied into the result, so the place need not outlive the call.
FaultText recordingComment(LibraryFault fault, const FaultPlace &place) {
    FaultText text;
    text.add("# cut short by a library fault at step ")
        .add(faultStep(place))
        .add(": ")
        .add(faultWords(fault))
        .add(" in ")
        .add(place.function)
        .add("\n");
    return text;
}

// Unlike recordingComment(), this adds no newline.
FaultText faultMessage(LibraryFault fault, const FaultPlace &place, bool recordingKept) {
    FaultText text;
    text.add("The simulation library faulted in ")
        .add(place.function)
        .add(" at step ")
        .add(faultStep(place))
        .add(": ")
        .add(faultWords(fault))
        .add(". The program ends here.");
    if (recordingKept)
        text.add(" The input recording was written whole, with its end line.");
    return text;
}
