// SPDX-License-Identifier: MIT
// The DLLs a Windows library imports, read from its import table, so that a library the loader
// refuses for a missing DLL can be told apart by the name of the one that is missing.
#pragma once

#include <string>
#include <vector>

// The names in the import table, as written there (e.g. "KERNEL32.dll"), in its order; empty for
// a file that is no PE file or imports nothing. Nothing in the file is trusted.
std::vector<std::string> peImportedDlls(const std::string &path);

// Of those names, the ones that the loader finds in none of the given folders (compared without
// regard to case; the API sets, "api-ms-..." and "ext-ms-...", are the system's and never count).
std::vector<std::string> dllsMissingFrom(const std::vector<std::string> &names,
                                         const std::vector<std::string> &folders);

struct MissingDll {
    std::string name;     // as the importing file writes it
    std::string neededBy; // the file name of the library or helper that imports it
};

// The DLLs that keep the library at libraryPath from loading: its imports and, for each one
// found in the library's own folder, that one's imports, and so on, that are in none of the
// folders (the library's folder first, then the program's and the system's).
std::vector<MissingDll> missingDllsOf(const std::string &libraryPath,
                                      const std::vector<std::string> &folders);

// The missing DLLs in words, with the remedy: "HELPER.dll, which GlowTileSimDll.dll needs, is
// neither beside it (FOLDER) nor in the system's folders: put it beside the library". Empty for
// none.
std::string describeMissingDlls(const std::vector<MissingDll> &missing,
                                const std::string &libraryFolder);

#if defined(_WIN32)
// What keeps the library at libraryPath from loading when the loader says a module is missing:
// the DLLs missing from its folder, the program's and the system's, in words; empty when they
// are all there.
std::string missingDllsText(const std::string &libraryPath);
#endif
