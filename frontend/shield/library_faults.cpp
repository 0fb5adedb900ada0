// SPDX-License-Identifier: MIT
// The marks of the calls under way and the last words: the part both platforms share.
#include "frontend/shield/library_faults.h"

#include <atomic>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace libraryfaults {

namespace {

thread_local CallUnderWay *current = nullptr;
#if defined(_WIN32)
// The thread of the last call marked: the handler looks at the thread's own mark only there,
// since a first look at it on another thread may allocate (MinGW keeps thread_local on the
// heap), which a thread that faulted inside the heap must not.
std::atomic<DWORD> callingThread{0};
#endif

// Set and cleared on the thread that makes the calls; read by the handler on that thread.
std::atomic<LastWords> lastWords{nullptr};
std::atomic<void *> lastWordsContext{nullptr};
// Only the first fault is told: one inside the telling ends the program as it would have.
std::atomic<bool> telling{false};

} // namespace

CallMark::CallMark(CallUnderWay &call) : outer_(current) {
    current = &call;
#if defined(_WIN32)
    callingThread.store(GetCurrentThreadId(), std::memory_order_relaxed);
#endif
}

CallMark::~CallMark() {
    current = outer_;
}

const CallUnderWay *callUnderWayHere() {
    return detail::callUnderWay();
}

void setLastWords(LastWords words, void *context) {
    lastWords.store(nullptr);
    lastWordsContext.store(context);
    lastWords.store(words);
}

void clearLastWords(void *context) {
    if (lastWordsContext.load() == context) {
        lastWords.store(nullptr);
        lastWordsContext.store(nullptr);
    }
}

void endAtFault(LibraryFault fault) {
    if (CallUnderWay *call = current)
        detail::tell(fault, *call);
    detail::end(fault);
}

namespace detail {

CallUnderWay *callUnderWay() {
#if defined(_WIN32)
    if (callingThread.load(std::memory_order_relaxed) != GetCurrentThreadId())
        return nullptr;
#endif
    return current;
}

void tell(LibraryFault fault, const CallUnderWay &call) {
    if (telling.exchange(true))
        return;
    bool kept = false;
    if (const LastWords words = lastWords.load())
        kept = words(lastWordsContext.load(), recordingComment(fault, call.place).text(),
                     lastWholeStep(call.place));
    show(faultMessage(fault, call.place, kept));
}

} // namespace detail

} // namespace libraryfaults
