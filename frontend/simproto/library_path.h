// SPDX-License-Identifier: MIT
// Which spelling of a file's path a Windows library can open: its functions take 8-bit paths in
// the system's code page, no longer than MAX_PATH, so a path that does not fit is handed over
// in its short (8.3) form, or refused with a reason the user can act on.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace simproto {

// The longest path, in bytes of the code page, that a library's 8-bit file calls open.
inline constexpr std::size_t kMaxLibraryPath = 259;
// The longest path the front end hands over at all (Windows' own limit for any path); longer
// ones are refused before they reach the host.
inline constexpr std::size_t kMaxHandedPath = 32'767;

struct LibraryPath {
    bool ok = false;
    std::string path; // in the code page, when ok
    std::string why;  // when not: why, and what the user can do
};

// longForm: the full path in the code page, or nullopt when one of its characters has no
// spelling there or cannot stand in a Windows name. shortForm: asked only when the long form cannot
// be used; the short form in the code page, or nullopt when the file has none.
LibraryPath spellForLibrary(const std::optional<std::string> &longForm, std::size_t longLength,
                            const std::function<std::optional<std::string>()> &shortForm);

// Why a path of this many bytes is not even handed to the host.
std::string pathTooLongReason(std::size_t length);

} // namespace simproto
