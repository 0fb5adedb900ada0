// SPDX-License-Identifier: MIT
// Where the command line's answers (help, version, an unknown option) are shown.
#pragma once

#include "app/command_line.h"

// Writes the answer for commandLine and returns its exit status, or -1 for Run. On Windows the
// program has no console of its own: the answer goes to standard output or error where they
// lead somewhere (a pipe, a file), else to the console of the command prompt that started the
// program, else into a message box titled caption.
int answerCommandLine(const CommandLine &commandLine, const char *caption);
