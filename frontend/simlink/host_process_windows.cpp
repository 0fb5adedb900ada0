// SPDX-License-Identifier: MIT
// The host process on Windows: CreateProcess with three anonymous pipes as its only inherited
// handles, and no console. Anonymous pipes have no timeouts, so a watchdog (a Worker) ends a host
// that misses a deadline, which breaks the pipe and returns the blocked call.
#include "base/worker.h"
#include "frontend/simlink/host_output.h"
#include "frontend/simlink/host_process.h"
#include "frontend/simlink/windows_paths.h"

#include <windows.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// The front end's paths and arguments are UTF-8.
std::wstring wide(const std::string &s) {
    return wideFromUtf8(s);
}

// Quoting by the rules CommandLineToArgvW and the C runtime use to split a command line.
void appendQuoted(std::wstring &line, const std::wstring &arg) {
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

// CreateProcess takes a program path of at most MAX_PATH; a longer one is started by its short
// form. Empty when there is none.
std::wstring startablePath(const std::wstring &program) {
    if (program.size() < MAX_PATH)
        return program;
    const std::wstring lengthy = L"\\\\?\\" + program;
    const DWORD size = GetShortPathNameW(lengthy.c_str(), nullptr, 0);
    std::wstring shortened(size, L'\0');
    const DWORD got = size ? GetShortPathNameW(lengthy.c_str(), shortened.data(), size) : 0;
    if (got == 0 || got >= size)
        return {};
    shortened.resize(got);
    shortened.erase(0, 4);
    return shortened.size() < MAX_PATH ? shortened : std::wstring();
}

// What the host writes for a person (the library's own printing) is read as it comes, so that a
// library that prints a lot never waits for it, and the last of it is kept for the message when
// the host ends. A program for the desktop has no standard error to pass it on to.
struct Relay {
    HANDLE pipe = nullptr;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    HostOutputTail tail;

    void run() {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            std::lock_guard lock(mutex);
            tail.take(buffer, got);
        }
        CloseHandle(pipe);
        std::lock_guard lock(mutex);
        done = true;
        ended.notify_all();
    }

    // Once the host has ended its pipe closes as soon as the last words are read.
    std::string lastWords(bool hostEnded) {
        std::unique_lock lock(mutex);
        if (hostEnded)
            ended.wait_for(lock, std::chrono::milliseconds(500), [&] { return done; });
        return tail.text();
    }
};

} // namespace

class HostProcess::Impl {
  public:
    PROCESS_INFORMATION process{};
    HANDLE toHost = nullptr;
    HANDLE fromHost = nullptr;
    std::shared_ptr<Relay> relay;
    bool ended = false;
    bool timedOut = false;

    // The watchdog's state, under its lock: the deadline of the transfer under way, and the one
    // the watchdog sleeps until. It is woken only when a deadline comes sooner than that one: a
    // call extends the deadline without waking it (ticks come a hundred times a second, each
    // with two transfers), and it looks again when its sleep ends.
    bool armed = false;
    Deadline deadline{};
    Deadline waitingUntil = Deadline::max();
    Worker watchdog{[this] { return armed && deadline < waitingUntil; },
                    [this](Worker::Lock &) { return watch(); }};

    Worker::Next watch() {
        if (armed && std::chrono::steady_clock::now() >= deadline) {
            timedOut = true;
            armed = false;
            TerminateProcess(process.hProcess, 1);
        }
        waitingUntil = armed ? deadline : Deadline::max();
        return armed ? Worker::Next::sleepUntil(deadline) : Worker::Next::sleep();
    }

    void arm(Deadline when) {
        Worker::Lock lock = watchdog.lock();
        deadline = when;
        armed = true;
        if (when < waitingUntil)
            watchdog.wake();
    }
    void disarm() {
        Worker::Lock lock = watchdog.lock();
        armed = false;
    }
    void closePipes() {
        if (toHost)
            CloseHandle(toHost);
        if (fromHost)
            CloseHandle(fromHost);
        toHost = fromHost = nullptr;
    }
};

HostProcess::HostProcess() : impl_(std::make_unique<Impl>()) {}

HostProcess::~HostProcess() {
    stop();
}

bool runToEnd(const std::vector<std::string> &, const std::vector<std::string> &) {
    // Only Wine's server is run this way, and Windows has none.
    return false;
}

bool HostProcess::start(const std::vector<std::string> &argv, const std::vector<std::string> &,
                        std::string &why) {
    stop();
    impl_->timedOut = false;
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE hostIn = nullptr;
    HANDLE hostOut = nullptr;
    HANDLE hostWords = nullptr;
    HANDLE words = nullptr;
    if (!CreatePipe(&hostIn, &impl_->toHost, &inheritable, 64 * 1024) ||
        !CreatePipe(&impl_->fromHost, &hostOut, &inheritable, 64 * 1024) ||
        !CreatePipe(&words, &hostWords, &inheritable, 64 * 1024)) {
        why = "cannot create a pipe (error " + std::to_string(GetLastError()) + ")";
        impl_->closePipes();
        for (const HANDLE handle : {hostIn, hostOut, words})
            if (handle)
                CloseHandle(handle);
        return false;
    }
    // Our ends stay here; the host gets exactly its three ends and nothing else of ours.
    SetHandleInformation(impl_->toHost, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(impl_->fromHost, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(words, HANDLE_FLAG_INHERIT, 0);
    HANDLE inherited[3] = {hostIn, hostOut, hostWords};
    SIZE_T attributeSize = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeSize);
    std::vector<unsigned char> attributeBytes(attributeSize);
    auto *attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBytes.data());
    InitializeProcThreadAttributeList(attributes, 1, 0, &attributeSize);
    UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                              sizeof inherited, nullptr, nullptr);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = hostIn;
    startup.StartupInfo.hStdOutput = hostOut;
    // The host's messages for a person, and the library's printing, come to our drain: a
    // pipe costs nothing, where a console (even a hidden one) takes its time over every line.
    startup.StartupInfo.hStdError = hostWords;
    startup.lpAttributeList = attributes;

    const std::wstring program = startablePath(wide(argv[0]));
    if (program.empty()) {
        why = argv[0] + ": its path is longer than Windows starts programs from and it has no "
                        "short (8.3) name; move the simulator to a folder with a shorter path";
        impl_->closePipes();
        for (const HANDLE handle : {hostIn, hostOut, hostWords, words})
            CloseHandle(handle);
        DeleteProcThreadAttributeList(attributes);
        return false;
    }
    std::wstring line;
    appendQuoted(line, program);
    for (std::size_t i = 1; i < argv.size(); ++i) {
        line += L' ';
        appendQuoted(line, wide(argv[i]));
    }
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                        EXTENDED_STARTUPINFO_PRESENT | DETACHED_PROCESS, nullptr,
                                        nullptr, &startup.StartupInfo, &impl_->process);
    const DWORD error = GetLastError();
    DeleteProcThreadAttributeList(attributes);
    CloseHandle(hostIn);
    CloseHandle(hostOut);
    CloseHandle(hostWords);
    if (!started) {
        CloseHandle(words);
        why = argv[0] + ": cannot start it (error " + std::to_string(error) + ")";
        impl_->closePipes();
        impl_->process = {};
        return false;
    }
    // The drain outlives this object if it must: it ends when the host's end closes.
    impl_->relay = std::make_shared<Relay>();
    impl_->relay->pipe = words;
    impl_->ended = false;
    std::thread([relay = impl_->relay] { relay->run(); }).detach();
    CloseHandle(impl_->process.hThread);
    Worker::Lock lock = impl_->watchdog.lock();
    impl_->armed = false;
    impl_->waitingUntil = Deadline::max();
    impl_->watchdog.start(lock);
    return true;
}

bool HostProcess::write(const void *data, std::size_t size, Deadline deadline) {
    if (!impl_->toHost)
        return false;
    impl_->arm(deadline);
    const auto *p = static_cast<const char *>(data);
    bool ok = true;
    while (ok && size > 0) {
        DWORD put = 0;
        ok = WriteFile(impl_->toHost, p, static_cast<DWORD>(size), &put, nullptr) && put > 0;
        p += put;
        size -= put;
    }
    impl_->disarm();
    return ok;
}

bool HostProcess::read(void *data, std::size_t size, Deadline deadline) {
    if (!impl_->fromHost)
        return false;
    impl_->arm(deadline);
    auto *p = static_cast<char *>(data);
    bool ok = true;
    while (ok && size > 0) {
        DWORD got = 0;
        ok = ReadFile(impl_->fromHost, p, static_cast<DWORD>(size), &got, nullptr) && got > 0;
        p += got;
        size -= got;
    }
    impl_->disarm();
    return ok;
}

bool HostProcess::readable(Deadline deadline) {
    for (;;) {
        DWORD available = 0;
        if (!impl_->fromHost ||
            !PeekNamedPipe(impl_->fromHost, nullptr, 0, nullptr, &available, nullptr) ||
            available > 0)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        Sleep(10);
    }
}

bool HostProcess::timedOut() const {
    return impl_->timedOut;
}

std::string HostProcess::stop(bool force) {
    if (!impl_->process.hProcess)
        return {};
    impl_->disarm();
    impl_->watchdog.stop();
    impl_->closePipes();
    std::string how;
    if (force || WaitForSingleObject(impl_->process.hProcess, 500) != WAIT_OBJECT_0) {
        TerminateProcess(impl_->process.hProcess, 1);
        WaitForSingleObject(impl_->process.hProcess, INFINITE);
        how = force ? "was stopped" : "did not end and was stopped";
    } else {
        DWORD code = 0;
        GetExitCodeProcess(impl_->process.hProcess, &code);
        how = "exited with status " + std::to_string(code);
    }
    CloseHandle(impl_->process.hProcess);
    impl_->process = {};
    impl_->ended = true;
    return how;
}

bool HostProcess::running() const {
    return impl_->process.hProcess != nullptr;
}

std::string HostProcess::lastWords() const {
    return impl_->relay ? impl_->relay->lastWords(impl_->ended) : std::string();
}

long HostProcess::processId() const {
    return static_cast<long>(impl_->process.dwProcessId);
}

void HostProcess::kill(long processId) {
    if (const HANDLE process =
            OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(processId))) {
        TerminateProcess(process, 1);
        CloseHandle(process);
    }
}
