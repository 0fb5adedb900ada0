// SPDX-License-Identifier: MIT
// The command line's answers from a Windows GUI program: a redirected stream, the parent's
// console or a message box.
#include "app/console_answer.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Tries the stream that suits the action, then the parent's console, then a message box. The first
// two routes hand over to the overload that takes two streams, which prints and gives the status;
// the message box builds its text and status here, so both places must agree on 2 for an error and
// 0 otherwise.
bool leadsSomewhere(DWORD stream) {
    const HANDLE handle = GetStdHandle(stream);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

std::wstring wide(const std::string &text) {
    std::wstring result(text.size(), L'\0');
    // One wide character per byte is room enough; the resize cuts the unused tail, and a failed
    // conversion or empty text gives an empty string.
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), result.data(),
                                           int(result.size()));
    result.resize(length > 0 ? std::size_t(length) : 0);
    return result;
}

} // namespace

int answerCommandLine(const CommandLine &commandLine, const char *caption) {
    if (commandLine.action == CommandLine::Action::Run)
        return -1;
    const bool error = commandLine.action == CommandLine::Action::Error;
    const DWORD stream = error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    if (leadsSomewhere(stream))
        return answerCommandLine(commandLine, stdout, stderr);
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        // Only the stream this answer uses is reopened. If that fails, control falls through to
        // the message box.
        std::FILE *console = std::freopen("CONOUT$", "w", error ? stderr : stdout);
        if (console != nullptr) {
            // The prompt is already back: a blank line first keeps the answer off its line.
            std::fputs("\n", console);
            const int status = answerCommandLine(commandLine, stdout, stderr);
            std::fflush(console);
            return status;
        }
    }
    std::string text;
    switch (commandLine.action) {
    case CommandLine::Action::Help:
        text = usageText();
        break;
    case CommandLine::Action::Version:
        text = versionText();
        break;
    // Only Error gets here, since Run returned at the top.
    default:
        text = commandLine.error + "\n\n" + usageText();
        break;
    }
    MessageBoxW(nullptr, wide(text).c_str(), wide(caption).c_str(),
                MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
    return error ? 2 : 0;
}
