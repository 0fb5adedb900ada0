// SPDX-License-Identifier: MIT
// Paths on Windows. The front end keeps them in UTF-8, which spells every name Windows can
// hold; a library's 8-bit calls take the system's code page, so what reaches one is the code
// page's spelling or, where that cannot be, the file's short (8.3) name.
#pragma once

#include "frontend/simproto/library_path.h"

#include <optional>
#include <string>

std::wstring wideFromUtf8(const std::string &utf8);
std::string utf8FromWide(const std::wstring &wide);

// The text in the system's code page, or nullopt when one of its characters has no spelling
// there (no best-fit stand-ins: a look-alike would name another file).
std::optional<std::string> inCodePage(const std::wstring &wide);

// The full path of wide (made absolute against the current folder), with backslashes.
std::wstring fullWindowsPath(const std::wstring &wide);

// The spelling of this full path that a library can open, or why there is none.
simproto::LibraryPath libraryPathFor(const std::wstring &full);
