// SPDX-License-Identifier: MIT
// Atomic file output on Windows: a temporary file beside the target, then a replacing move.
#include "sim-standin/asm/atomic_file.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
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

} // namespace

std::string writeFileAtomically(const std::string &path, std::span<const std::uint8_t> bytes) {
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

    std::string problem;
    std::size_t done = 0;
    while (done < bytes.size() && problem.empty()) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr))
            problem = "write failed: " + lastErrorText();
        done += written;
    }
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
