// SPDX-License-Identifier: MIT
// File output on Windows: a regular file is written beside the target and moved over it; a
// device (NUL, CON) or a pipe is written into; anything else is refused.
#include "standins/sim-standin/asm/atomic_file.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace gtasm {

namespace {

std::string lastErrorText() {
    const DWORD code = GetLastError();
    char *text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char *>(&text), 0, nullptr);
    std::string result = length ? std::string(text, length) : "error " + std::to_string(code);
    LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' ||
                               result.back() == ' ' || result.back() == '.'))
        result.pop_back();
    return result;
}

std::string writeAll(HANDLE file, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr))
            return "write failed: " + lastErrorText();
        done += written;
    }
    return {};
}

// What stands at path now: nothing, a regular file, or something written into directly (a
// device or a pipe), in which case that handle is returned open. A folder or another kind of
// file is refused with the reason.
enum class Target { Missing, RegularFile, Stream, Refused };

Target inspect(const std::string &path, HANDLE &stream, std::string &why) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        why = path + " is a folder";
        return Target::Refused;
    }
    // Opening without creating tells a device or pipe from a file on disk; nothing is changed.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return Target::Missing;
        why = "cannot write " + path + ": " + lastErrorText();
        return Target::Refused;
    }
    const DWORD type = GetFileType(file);
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
        stream = file;
        return Target::Stream;
    }
    CloseHandle(file);
    if (type == FILE_TYPE_DISK)
        return Target::RegularFile;
    why = path + " is neither a file, a device nor a pipe";
    return Target::Refused;
}

} // namespace

std::string writeFileAtomically(const std::string &path, std::span<const std::uint8_t> bytes) {
    HANDLE stream = INVALID_HANDLE_VALUE;
    std::string why;
    switch (inspect(path, stream, why)) {
    case Target::Refused:
        return why;
    case Target::Stream: {
        std::string problem = writeAll(stream, bytes);
        CloseHandle(stream);
        return problem;
    }
    case Target::Missing:
    case Target::RegularFile:
        break;
    }
    // CREATE_NEW with a name made of the process id and a counter: never someone else's file.
    static unsigned counter = 0;
    HANDLE file = INVALID_HANDLE_VALUE;
    std::string temp;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp =
            path + ".tmp" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
        file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE)
        return "cannot create a file next to " + path + ": " + lastErrorText();

    std::string problem = writeAll(file, bytes);
    if (!CloseHandle(file) && problem.empty())
        problem = "close failed: " + lastErrorText();
    // A plain rename does not replace an existing file on Windows; this move does.
    if (problem.empty() && !MoveFileExA(temp.c_str(), path.c_str(),
                                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        problem = "cannot rename to " + path + ": " + lastErrorText();
    if (!problem.empty())
        DeleteFileA(temp.c_str());
    return problem;
}

} // namespace gtasm
