// SPDX-License-Identifier: MIT
// The program's arguments in UTF-8.
#include "app/utf8_arguments.h"

#if defined(_WIN32)
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

// Rebuilds the arguments from the process's wide command line on Windows; elsewhere, or when that
// line cannot be split, argc and argv stay as they came.
Utf8Arguments::Utf8Arguments(int &argc, char **&argv) {
#if defined(_WIN32)
    int count = 0;
    LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return;
    for (int i = 0; i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string utf8(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
        if (size > 0)
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, utf8.data(), size, nullptr, nullptr);
        // The size counts the closing null, as the length passed was -1: "ab" gives 3 and is cut
        // to 2.
        utf8.resize(utf8.size() - 1);
        text_.push_back(std::move(utf8));
    }
    LocalFree(wide);
    // Taken only once text_ is full: a growing vector moves its strings, and pointers into them
    // would dangle.
    for (std::string &argument : text_)
        pointers_.push_back(argument.data());
    pointers_.push_back(nullptr);
    argc = count;
    argv = pointers_.data();
#else
    (void)argc;
    (void)argv;
#endif
}
