// SPDX-License-Identifier: MIT
// The program's own command-line options (--help, --version, --reload-on-change, --) and the
// argument text that remains for the start-up once they are taken out.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    // For Run: the remaining arguments joined by single spaces, as the start-up reads them.
    std::string argumentText;
    // --reload-on-change: Game/Reload when the file changes is on from the start.
    bool reloadOnChange = false;
    // For Error: what was wrong, in one line without the program's name.
    std::string error;
};

// argv[0] is the program's name and is skipped. Before "--", --help (-h) wins over --version,
// and either wins over an unknown option, wherever they stand, so the answer does not depend
// on whether the toolkit has taken its own options out yet. A lone "-" is an argument.
CommandLine parseCommandLine(int argc, char **argv);

// A recording named where the game goes (a file manager opening a *.gtreplay) is played back:
// its path, or nothing when the argument text names no recording.
std::optional<std::string> recordingInPlaceOfGame(const std::string &argumentText);

std::string usageText();
std::string versionText();

// Help and the version go to out (status 0), an error and the usage to err (status 2); for
// Run nothing is written and the result is -1: go on and run.
int answerCommandLine(const CommandLine &commandLine, std::FILE *out, std::FILE *err);
