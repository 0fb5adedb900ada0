// SPDX-License-Identifier: MIT
// Rules for the argument text.
#include "frontend/window/argument_text.h"

std::string joinArguments(int argc, char **argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            text += ' ';
        text += argv[i];
    }
    return text;
}

std::string gamePathFromArgumentText(const std::string &text) {
    // Only the space character is trimmed; tabs and other white space stay part of the path.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    std::string s = text.substr(first, last - first + 1);
    if (s.front() == '"') {
        const auto closing = s.find('"', 1);
        if (closing != std::string::npos)
            return s.substr(1, closing - 1);
    }
    return s;
}
