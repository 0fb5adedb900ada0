// SPDX-License-Identifier: MIT
// glowtile-simhost DLL: loads a 32-bit simulation library and serves it to the front end over
// the standard input and output it was started with, which the front end holds privately.
#include "frontend/shield/library_faults.h"
#include "frontend/simlink/library_binding.h"
#include "frontend/simlink/windows_paths.h"
#include "frontend/simproto/host_protocol.h"
#include "frontend/simproto/library_path.h"
#include "simhost/host_server.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <io.h>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

HANDLE pipeIn = INVALID_HANDLE_VALUE;
HANDLE pipeOut = INVALID_HANDLE_VALUE;
HMODULE library = nullptr;

// Between calls the library's thread lives as the thread of the GUI program the library was
// written for: it waits in a message loop, so that the library's timers (SetTimer) and hidden
// windows are served. Messages are dispatched only here, never inside one of our calls, so no
// call of ours starts inside a timer callback and no timer callback runs inside our calls
// (unless the library runs a loop of its own there, as a message box does).
void servePendingMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // A library's hidden window may post the quit that ended its program's loop: ours goes
        // on for as long as the front end asks.
        if (message.message == WM_QUIT)
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void serveMessagesUntil(HANDLE ready) {
    for (;;) {
        servePendingMessages();
        if (MsgWaitForMultipleObjectsEx(1, &ready, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE) ==
            WAIT_OBJECT_0)
            return;
    }
}

// The requests are read by a thread of their own, so that the host notices the front end going
// away (its end of the pipe closes) even while the library is stuck in a call, and then ends.
class PipeStream final : public simhost::ByteStream {
  public:
    PipeStream() : arrived_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        std::thread([this] { readUntilClosed(); }).detach();
    }
    bool readAll(void *data, std::size_t size) override {
        // Requests that follow each other without a pause still leave the timers their turn.
        servePendingMessages();
        {
            std::unique_lock lock(mutex_);
            while (received_.size() < size) {
                ResetEvent(arrived_);
                lock.unlock();
                serveMessagesUntil(arrived_);
                lock.lock();
            }
            std::copy_n(received_.begin(), size, static_cast<char *>(data));
            received_.erase(received_.begin(),
                            received_.begin() + static_cast<std::ptrdiff_t>(size));
        }
        // A request came: the library's call runs until the reply goes.
        std::lock_guard lock(frontEndMutex);
        if (!callRunning) {
            callRunning = true;
            ++callNumber;
            callChanged.notify_one();
        }
        return true;
    }
    bool writeAll(const void *data, std::size_t size) override {
        std::lock_guard lock(frontEndMutex);
        if (callRunning) {
            callRunning = false;
            callChanged.notify_one();
        }
        return writeLocked(data, size);
    }
    static bool writeToFrontEnd(const void *data, std::size_t size) {
        std::lock_guard lock(frontEndMutex);
        return writeLocked(data, size);
    }

    // One message at a time goes to the front end, and the window watch's only while a call
    // runs, so that none comes after the call's reply.
    static std::mutex frontEndMutex;
    static bool callRunning;
    static unsigned callNumber;
    // Under frontEndMutex: a call began or ended, for the window watch.
    static std::condition_variable callChanged;

    static bool writeLocked(const void *data, std::size_t size) {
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

  private:
    void readUntilClosed() {
        char chunk[16 * 1024];
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(pipeIn, chunk, sizeof chunk, &got, nullptr) || got == 0)
                break;
            std::lock_guard lock(mutex_);
            received_.insert(received_.end(), chunk, chunk + got);
            SetEvent(arrived_);
        }
        // Nobody is left to answer; whatever the library is doing is of no use to anyone.
        TerminateProcess(GetCurrentProcess(), 0);
    }

    // Set under mutex_ whenever bytes arrive; reset by the library's thread before it waits.
    const HANDLE arrived_;
    std::mutex mutex_;
    std::deque<char> received_;
};

std::mutex PipeStream::frontEndMutex;
bool PipeStream::callRunning = false;
unsigned PipeStream::callNumber = 0;
std::condition_variable PipeStream::callChanged;

BOOL CALLBACK findVisible(HWND window, LPARAM found) {
    if (!IsWindowVisible(window))
        return TRUE;
    *reinterpret_cast<HWND *>(found) = window;
    return FALSE;
}

// A library that shows a window of its own inside a call (a message box telling the user about
// a bad file, say) waits for the user, which may take long: the front end is told, so that it
// does not take the wait for a hang, and the window is brought to the front. Looked at five
// times a second, and only while a call runs: between calls the watch sleeps until one begins,
// and a call that ends within its first fifth of a second is never looked at.
[[noreturn]] void watchTheLibrarysWindows(DWORD libraryThread) {
    unsigned toldFor = 0;
    bool told = false;
    std::unique_lock lock(PipeStream::frontEndMutex);
    for (;;) {
        PipeStream::callChanged.wait(lock, [] { return PipeStream::callRunning; });
        const unsigned call = PipeStream::callNumber;
        if (PipeStream::callChanged.wait_for(lock, std::chrono::milliseconds(200), [&] {
                return !PipeStream::callRunning || PipeStream::callNumber != call;
            }))
            continue;
        // Not under the lock: the reply must not wait for the look.
        lock.unlock();
        HWND shown = nullptr;
        EnumThreadWindows(libraryThread, findVisible, reinterpret_cast<LPARAM>(&shown));
        lock.lock();
        if (!PipeStream::callRunning)
            continue;
        if (toldFor != PipeStream::callNumber) {
            toldFor = PipeStream::callNumber;
            told = false;
        }
        if ((shown != nullptr) == told)
            continue;
        told = shown != nullptr;
        simproto::Writer message(simproto::Kind::Window);
        message.u8(told ? 1 : 0);
        const auto &bytes = message.message();
        PipeStream::writeLocked(bytes.data(), bytes.size());
        // Asked of the window's own thread without waiting for it: a call that waits for the
        // library's thread (as SetForegroundWindow does) can stall the box's own loop.
        if (shown)
            SetWindowPos(shown, HWND_TOP, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_ASYNCWINDOWPOS);
    }
}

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
    // Inside a call of the library, a fault in a system library is one that the library's
    // call made (its memset writing past the picture's room), never the host's.
    const bool inCall = libraryfaults::callUnderWayHere() != nullptr;
    const char *where = module && module == library ? "the simulation library"
                        : inCall ? "the simulation library (inside a system library it called)"
                        : module == GetModuleHandleA(nullptr) ? "the library host"
                                                              : "a system library";
    simproto::Writer message(simproto::Kind::Crash);
    message.text("The simulation library crashed: " + what + " at " + hex(address) + " in " +
                 where + ".");
    const auto &bytes = message.message();
    PipeStream::writeToFrontEnd(bytes.data(), bytes.size());
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

// abort() inside the library (also how a C++ exception it did not catch ends) would end the
// host with status 3, as ExitProcess(3) does: the front end is told which it was. Made before
// the first call, since abort() may come from inside the heap's own functions.
std::vector<std::uint8_t> abortMessage;

void reportAbort(int) {
    if (libraryfaults::callUnderWayHere() && !abortMessage.empty())
        PipeStream::writeToFrontEnd(abortMessage.data(), abortMessage.size());
    TerminateProcess(GetCurrentProcess(), 3);
}

// A path from the front end as Windows spells it, absolute: under Wine the front end hands over
// Linux paths (in the Linux encoding), which Wine turns into DOS ones; a Windows front end hands
// over UTF-8, which spells every name.
std::wstring windowsPath(const std::string &path) {
    std::wstring wide;
    if (!path.empty() && path[0] == '/') {
        using ToDos = WCHAR *(CDECL *)(const char *);
        const auto toDos = reinterpret_cast<ToDos>(reinterpret_cast<void *>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
        if (WCHAR *dos = toDos ? toDos(path.c_str()) : nullptr) {
            wide = dos;
            HeapFree(GetProcessHeap(), 0, dos);
        }
    }
    if (wide.empty())
        wide = wideFromUtf8(path);
    return fullWindowsPath(wide);
}

simproto::LibraryPath pathForLibrary(const std::string &path) {
    return libraryPathFor(windowsPath(path));
}

// The library's path as this process was given it: through the wide command line, which keeps
// every character (the 8-bit argv has only those of the code page). Under Wine it is turned back
// into the Linux encoding, as a game's path comes.
std::string libraryArgument() {
    int count = 0;
    LPWSTR *args = CommandLineToArgvW(GetCommandLineW(), &count);
    std::string result;
    if (args && count == 2) {
        const std::wstring wide = args[1];
        const bool unixPath = !wide.empty() && wide[0] == L'/';
        // Wine's code page 65010 (CP_UNIXCP) is the Linux side's encoding; a Windows path is
        // kept in UTF-8, as the front end hands them.
        const UINT codePage = unixPath ? 65010 : CP_UTF8;
        const int size =
            WideCharToMultiByte(codePage, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
        if (size > 0) {
            result.resize(static_cast<std::size_t>(size));
            WideCharToMultiByte(codePage, 0, wide.c_str(), -1, result.data(), size, nullptr,
                                nullptr);
            result.resize(std::strlen(result.c_str()));
        }
    }
    LocalFree(args);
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
    // The library's own DLLs come from its folder and the system's, never from the current one.
    keepCurrentFolderOutOfDllSearch();
    if (argc != 2) {
        std::fprintf(stderr, "usage: glowtile-simhost LIBRARY.dll (started by the front end)\n");
        return 2;
    }
    if (!takeOverStandardStreams())
        return 2;
    // Listening from the start: loading the library runs its code too.
    PipeStream stream;
    // From here on Wine has done its part: the front end's wait for Wine ends.
    simproto::Writer started(simproto::Kind::Started);
    if (!PipeStream::writeToFrontEnd(started.message().data(), started.message().size()))
        return 1;

    std::string argument = libraryArgument();
    if (argument.empty())
        argument = argv[1];
    const simproto::LibraryPath spelled = pathForLibrary(argument);
    const std::string libraryPath = spelled.path;
    const LibraryBinding binding =
        spelled.ok ? bindSimLibraryFile(libraryPath)
                   : LibraryBinding(
                         failure("The simulation library GlowTileSimDll at " + argument +
                                 " cannot be handed to the Windows loader: " + spelled.why + "."));
    simproto::Writer hello(simproto::Kind::Hello);
    hello.u32(simproto::kProtocolVersion).u8(binding.ok() ? 1 : 0).text(binding.errorOrEmpty());
    const auto &bytes = hello.message();
    if (!PipeStream::writeToFrontEnd(bytes.data(), bytes.size()) || !binding.ok())
        return 1;

    // By an address inside it: the loader may know the library by another spelling of its path.
    GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCSTR>(reinterpret_cast<void *>(
            static_cast<const InProcessLibrary &>(*binding->library).functions().init)),
        &library);
    SetUnhandledExceptionFilter(reportCrash);
    abortMessage = simproto::Writer(simproto::Kind::Crash)
                       .text("The simulation library called abort() (or threw a C++ exception "
                             "that it did not catch).")
                       .message();
    // The C runtime's abort() writes its line to standard error rather than into a box.
    _set_error_mode(_OUT_TO_STDERR);
    std::signal(SIGABRT, reportAbort);
    std::thread([thread = GetCurrentThreadId()] { watchTheLibrarysWindows(thread); }).detach();
    simhost::serve(*binding->library, stream, pathForLibrary);
    return 0;
}
