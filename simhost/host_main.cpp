// SPDX-License-Identifier: MIT
// glowtile-simhost DLL: loads a 32-bit simulation library and serves it to the front end over
// the standard input and output it was started with, which the front end holds privately.
#include "simhost/host_protocol.h"
#include "simhost/host_server.h"
#include "simlink/library_binding.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>

namespace {

HANDLE pipeIn = INVALID_HANDLE_VALUE;
HANDLE pipeOut = INVALID_HANDLE_VALUE;
HMODULE library = nullptr;

class PipeStream final : public simhost::ByteStream {
  public:
    bool readAll(void *data, std::size_t size) override {
        auto *p = static_cast<char *>(data);
        while (size > 0) {
            DWORD got = 0;
            if (!ReadFile(pipeIn, p, static_cast<DWORD>(size), &got, nullptr) || got == 0)
                return false;
            p += got;
            size -= got;
        }
        return true;
    }
    bool writeAll(const void *data, std::size_t size) override {
        return writeToFrontEnd(data, size);
    }
    static bool writeToFrontEnd(const void *data, std::size_t size) {
        const auto *p = static_cast<const char *>(data);
        while (size > 0) {
            DWORD put = 0;
            if (!WriteFile(pipeOut, p, static_cast<DWORD>(size), &put, nullptr) || put == 0)
                return false;
            p += put;
            size -= put;
        }
        return true;
    }
};

constexpr struct {
    DWORD code;
    const char *name;
} kExceptionNames[] = {
    {EXCEPTION_ACCESS_VIOLATION, "an access violation"},
    {EXCEPTION_STACK_OVERFLOW, "a stack overflow"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "a division by zero"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "an illegal instruction"},
    {EXCEPTION_PRIV_INSTRUCTION, "a privileged instruction"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "an array bounds check"},
    {EXCEPTION_IN_PAGE_ERROR, "a page that could not be read"},
};

std::string hex(std::uintptr_t v) {
    char text[2 + 2 * sizeof v + 1];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
    return text;
}

// The front end learns why the host is going away; the library's crash is not the window's.
LONG WINAPI reportCrash(EXCEPTION_POINTERS *info) {
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    const auto address = reinterpret_cast<std::uintptr_t>(info->ExceptionRecord->ExceptionAddress);
    std::string what = "exception " + hex(code);
    for (const auto &entry : kExceptionNames)
        if (entry.code == code)
            what = entry.name + std::string(" (") + hex(code) + ")";
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(address), &module);
    const char *where = module && module == library           ? "the simulation library"
                        : module == GetModuleHandleA(nullptr) ? "the library host"
                                                              : "a system library";
    simhost::Writer message(simhost::Kind::Crash);
    message.text("The simulation library crashed: " + what + " at " + hex(address) + " in " +
                 where + ".");
    const auto &bytes = message.message();
    PipeStream::writeToFrontEnd(bytes.data(), bytes.size());
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Under Wine the front end hands over Linux paths; Wine converts them to the DOS paths that
// the library's file calls understand. On Windows (or for a DOS path) nothing changes.
std::string pathForLibrary(const std::string &path) {
    if (path.empty() || path[0] != '/')
        return path;
    using ToDos = WCHAR *(CDECL *)(const char *);
    const auto toDos = reinterpret_cast<ToDos>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    if (!toDos)
        return path;
    WCHAR *dos = toDos(path.c_str());
    if (!dos)
        return path;
    const int size = WideCharToMultiByte(CP_ACP, 0, dos, -1, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, dos, -1, result.data(), size, nullptr, nullptr);
    HeapFree(GetProcessHeap(), 0, dos);
    result.resize(std::strlen(result.c_str()));
    return result;
}

// The library's own output must never reach the pipe: our copies of the pipe ends are kept
// apart, and the standard streams are pointed at standard error and at nothing.
bool takeOverStandardStreams() {
    const HANDLE self = GetCurrentProcess();
    if (!DuplicateHandle(self, GetStdHandle(STD_INPUT_HANDLE), self, &pipeIn, 0, FALSE,
                         DUPLICATE_SAME_ACCESS) ||
        !DuplicateHandle(self, GetStdHandle(STD_OUTPUT_HANDLE), self, &pipeOut, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return false;
    std::fflush(stdout);
    const int nul = _open("NUL", _O_RDONLY);
    if (nul >= 0) {
        _dup2(nul, 0);
        _close(nul);
    }
    _dup2(2, 1);
    SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
    SetStdHandle(STD_INPUT_HANDLE, nullptr);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    // No dialog boxes: nobody sits before this process.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    if (argc != 2) {
        std::fprintf(stderr, "usage: glowtile-simhost LIBRARY.dll (started by the front end)\n");
        return 2;
    }
    if (!takeOverStandardStreams())
        return 2;

    const std::string libraryPath = pathForLibrary(argv[1]);
    const LibraryBinding binding = bindSimLibraryFile(libraryPath);
    simhost::Writer hello(simhost::Kind::Hello);
    hello.u32(simhost::kProtocolVersion).u8(binding.ok() ? 1 : 0).text(binding.errorOrEmpty());
    const auto &bytes = hello.message();
    if (!PipeStream::writeToFrontEnd(bytes.data(), bytes.size()) || !binding.ok())
        return 1;

    library = GetModuleHandleA(libraryPath.c_str());
    SetUnhandledExceptionFilter(reportCrash);
    PipeStream stream;
    simhost::serve(binding->functions, stream, pathForLibrary);
    return 0;
}
