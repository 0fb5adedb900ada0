// SPDX-License-Identifier: MIT
// The ways out of the process that a library imports, through the watch: Windows' ExitProcess()
// runs nothing of the program's before the process goes, and the exit(), _exit() and abort() of
// a C runtime other than the program's run nothing of ours either.
#include "frontend/shield/library_faults.h"

#include <atomic>
#include <cstdint>

#include <windows.h>

namespace libraryfaults {

namespace {

using ExitProcessFunction = void(WINAPI *)(UINT);
using ExitFunction = void(__cdecl *)(int);
using AbortFunction = void(__cdecl *)();

// Which of the library's imports go through us, and the real function each goes on to. Only
// the first library's are kept: a later library whose import is another function of that name
// (exit() of another C runtime) keeps its own import, so a hook never goes on to the wrong one.
struct WayOut {
    const char *function;
    bool fromKernel; // kernel32's; else a C runtime's
    void *hook;
    std::atomic<void *> real{nullptr};
};

void WINAPI exitProcessHook(UINT status);
void __cdecl exitHook(int status);
void __cdecl quickExitHook(int status);
void __cdecl plainQuickExitHook(int status);
void __cdecl abortHook();

WayOut waysOut[] = {
    {"ExitProcess", true, reinterpret_cast<void *>(exitProcessHook)},
    {"exit", false, reinterpret_cast<void *>(exitHook)},
    {"_exit", false, reinterpret_cast<void *>(quickExitHook)},
    {"_Exit", false, reinterpret_cast<void *>(plainQuickExitHook)},
    {"abort", false, reinterpret_cast<void *>(abortHook)},
};
enum Way { ExitProcessWay, ExitWay, QuickExitWay, PlainQuickExitWay, AbortWay };

template <typename Function> Function realOf(Way way) {
    return reinterpret_cast<Function>(waysOut[way].real.load());
}

// The exits go on as the library asked, with its status, once the recording is whole and the
// user told; a hook only ever stands in an import whose real function it knows.
void WINAPI exitProcessHook(UINT status) {
    if (const CallUnderWay *call = detail::callUnderWay())
        detail::tell(LibraryFault::ExitProcess, *call);
    realOf<ExitProcessFunction>(ExitProcessWay)(status);
}

void tellExit() {
    if (const CallUnderWay *call = detail::callUnderWay())
        detail::tell(LibraryFault::Exit, *call);
}

void __cdecl exitHook(int status) {
    tellExit();
    realOf<ExitFunction>(ExitWay)(status);
    TerminateProcess(GetCurrentProcess(), UINT(status));
}

void __cdecl quickExitHook(int status) {
    tellExit();
    realOf<ExitFunction>(QuickExitWay)(status);
    TerminateProcess(GetCurrentProcess(), UINT(status));
}

void __cdecl plainQuickExitHook(int status) {
    tellExit();
    realOf<ExitFunction>(PlainQuickExitWay)(status);
    TerminateProcess(GetCurrentProcess(), UINT(status));
}

void __cdecl abortHook() {
    if (const CallUnderWay *call = detail::callUnderWay())
        detail::end(call->exceptionRaised ? LibraryFault::AbortAfterException
                                          : LibraryFault::Abort);
    realOf<AbortFunction>(AbortWay)();
    TerminateProcess(GetCurrentProcess(), 3);
}

bool startsWith(const char *name, const char *prefix) {
    for (; *prefix; ++name, ++prefix)
        if (*name == '\0' || (*name | 0x20) != (*prefix | 0x20))
            return false;
    return true;
}

bool isKernel(const char *dll) {
    return startsWith(dll, "kernel32.") || startsWith(dll, "api-ms-win-core-processthreads-");
}

bool isCRuntime(const char *dll) {
    return startsWith(dll, "msvcr") || startsWith(dll, "ucrtbase") ||
           startsWith(dll, "api-ms-win-crt-runtime-");
}

void standIn(void **slot, void *hook) {
    DWORD protection = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection))
        return;
    InterlockedExchangePointer(slot, hook);
    VirtualProtect(slot, sizeof *slot, protection, &protection);
}

// The slots of one imported DLL that hold the real function, pointed at the hook: found by
// the address the loader put there, which also finds imports by ordinal or without a table
// of names.
void standInFor(HMODULE library, const IMAGE_IMPORT_DESCRIPTOR &imported) {
    const auto *base = reinterpret_cast<std::uint8_t *>(library);
    const char *dll = reinterpret_cast<const char *>(base + imported.Name);
    const bool kernel = isKernel(dll);
    if (!kernel && !isCRuntime(dll))
        return;
    const HMODULE from = GetModuleHandleA(dll);
    if (!from)
        return;
    for (WayOut &way : waysOut) {
        if (way.fromKernel != kernel)
            continue;
        void *const real = reinterpret_cast<void *>(GetProcAddress(from, way.function));
        if (!real)
            continue;
        void *expected = nullptr;
        if (!way.real.compare_exchange_strong(expected, real) && expected != real)
            continue;
        auto **slot =
            reinterpret_cast<void **>(const_cast<std::uint8_t *>(base) + imported.FirstThunk);
        for (; *slot; ++slot)
            if (*slot == real)
                standIn(slot, way.hook);
    }
}

} // namespace

void watchExitsOf(const void *addressInLibrary) {
    HMODULE library = nullptr;
    if (!watching() || !addressInLibrary ||
        !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(addressInLibrary), &library) ||
        library == GetModuleHandleW(nullptr))
        return;
    const auto *base = reinterpret_cast<const std::uint8_t *>(library);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return;
    const auto *headers = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    if (headers->Signature != IMAGE_NT_SIGNATURE ||
        headers->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_IMPORT)
        return;
    const IMAGE_DATA_DIRECTORY &imports =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0 || imports.Size == 0)
        return;
    for (const auto *imported =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
         imported->Name != 0 && imported->FirstThunk != 0; ++imported)
        standInFor(library, *imported);
}

} // namespace libraryfaults
