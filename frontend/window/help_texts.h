// SPDX-License-Identifier: MIT
// What the Help menu tells beyond Info: the keys of the running key map with the time controls,
// and where the documents of the copy that runs are.
#pragma once

#include <QString>

class KeyMap;

// Every input with its key as the map has it now, then the keys that work the game's time
// (Tab, `, the Game menu's keys), joined by LF.
QString keysHelpText(const KeyMap &map);

// The folder that holds README.md and docs/ for the program in executableDir: the installed
// documents folder (docFolderFromProgram, relative to executableDir), the program's own folder
// (a Windows release), or the source tree the program was built from (sourceFolder, when it is
// still there); empty when there is none.
QString documentationFolder(const QString &executableDir, const QString &docFolderFromProgram,
                            const QString &sourceFolder);
// The sources of the build that executableDir (its bin folder) belongs to, from its CMake cache;
// empty for a program that is not in a build.
QString sourceFolderOfBuild(const QString &executableDir);
// The same for this program as it was built and installed.
QString documentationFolder();
