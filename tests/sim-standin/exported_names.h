// SPDX-License-Identifier: MIT
// What the stand-in library must export, whichever way a test reads its export table: the
// seven functions of the C interface by their plain names, and nothing else.
#pragma once

#include <set>
#include <string>

inline const std::set<std::string> kExportedFunctions = {
    "GlowTileSimExit",        "GlowTileSimGetPicture",      "GlowTileSimInfo", "GlowTileSimInit",
    "GlowTileSimSetKeyState", "GlowTileSimSetSnesKeyState", "GlowTileSimStep"};

// The names found, in one line for a failure's message.
inline std::string inOneLine(const std::set<std::string> &names) {
    std::string line;
    for (const std::string &name : names)
        line += name + " ";
    return line;
}
