// SPDX-License-Identifier: MIT
// The command line's answers on standard output and error.
#include "app/console_answer.h"

#include <cstdio>

int answerCommandLine(const CommandLine &commandLine, const char *) {
    return answerCommandLine(commandLine, stdout, stderr);
}
