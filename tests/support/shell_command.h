// SPDX-License-Identifier: MIT
// Runs a command line through the shell inside a test's folder, for the tests of the
// command-line tools: the exit status and what the command wrote to standard error.
#pragma once

#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include <sys/wait.h>

// The exit status (-1 when the command did not exit) and the error output.
inline std::pair<int, std::string> runShell(const TempFolder &folder, const std::string &command) {
    const std::string errors = folder / ".stderr";
    const std::string line = "cd " + folder.path() + " && " + command + " 2>" + errors;
    const int status = std::system(line.c_str());
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(errors);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}
