// SPDX-License-Identifier: MIT
// Paths on Windows: UTF-8 and UTF-16, and the code page's spelling or the short name.
#include "frontend/simlink/windows_paths.h"

#include <windows.h>

#include <cstring>

// Turns path text from one encoding into another and picks the spelling of a path that a library
// is given. Each conversion calls Windows twice, first for the size and then to fill a string of
// that size. libraryPathFor takes a full path, such as fullWindowsPath returns, and offers
// spellForLibrary the result of inCodePage, with shortForm as the fallback that runs only on
// request. No state is kept between calls.
std::wstring wideFromUtf8(const std::string &utf8) {
    if (utf8.empty())
        return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string utf8FromWide(const std::wstring &wide) {
    if (wide.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n,
                            nullptr, nullptr);
    return utf8;
}

std::optional<std::string> inCodePage(const std::wstring &wide) {
    if (wide.empty())
        return std::string();
    BOOL lossy = FALSE;
    // The length -1 makes the call include the terminating null, so size is one more than the
    // text's bytes: "ab" gives 3.
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0,
                                         nullptr, &lossy);
    if (size <= 0 || lossy)
        return std::nullopt;
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, result.data(), size,
                        nullptr, &lossy);
    // Drops the null that was counted in size, which would otherwise stay in the string as a
    // character.
    result.resize(std::strlen(result.c_str()));
    if (lossy)
        return std::nullopt;
    return result;
}

std::wstring fullWindowsPath(const std::wstring &wide) {
    if (wide.empty())
        return wide;
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return wide;
    std::wstring full(size, L'\0');
    const DWORD got = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    // On success this call returns the length without the null, while the first returned it with
    // one: C:\a gives 5, then 4. A result of size or more means the path grew in between, and the
    // input is returned as it came.
    if (got == 0 || got >= size)
        return wide;
    full.resize(got);
    return full;
}

namespace {

// The short (8.3) form of an existing file's full path; the \\?\ form reaches past MAX_PATH.
std::optional<std::string> shortForm(const std::wstring &full) {
    // A path that already starts with two backslashes is passed unchanged; C:\a becomes \\?\C:\a.
    const std::wstring lengthy = full.rfind(L"\\\\", 0) == 0 ? full : L"\\\\?\\" + full;
    const DWORD size = GetShortPathNameW(lengthy.c_str(), nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring shortened(size, L'\0');
    const DWORD got = GetShortPathNameW(lengthy.c_str(), shortened.data(), size);
    if (got == 0 || got >= size)
        return std::nullopt;
    shortened.resize(got);
    // Takes the prefix off only if it was added above, so its four characters don't count towards
    // the library's length limit.
    if (shortened.rfind(L"\\\\?\\", 0) == 0 && lengthy != full)
        shortened.erase(0, 4);
    return inCodePage(shortened);
}

} // namespace

simproto::LibraryPath libraryPathFor(const std::wstring &full) {
    if (full.empty())
        return {true, {}, {}};
    // Wine keeps characters that Windows names cannot hold (a Linux name may have them); the
    // library's file calls would refuse such a path, so only its short form can do.
    const bool nameable =
        full.find_first_of(L"\"*<>|") == std::wstring::npos &&
        full.find(L'?', full.rfind(L"\\\\?\\", 0) == 0 ? 4 : 0) == std::wstring::npos;
    // The search for '?' starts at index 4 when the path begins with \\?\, because that prefix
    // holds a question mark of its own.
    return simproto::spellForLibrary(nameable ? inCodePage(full) : std::nullopt, full.size(),
                                     [&] { return shortForm(full); });
}
