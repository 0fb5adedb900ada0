// SPDX-License-Identifier: MIT
// The command line's argument text and the game path taken from it at start-up.
#pragma once

#include <string>

// The program's arguments after the toolkit has taken its own, joined by single spaces; no
// arguments give the empty text. argv[0], the program's own name, is not part of it.
std::string joinArguments(int argc, char **argv);

// The path start-up passes to the library, from a non-empty argument text: only space
// characters are trimmed, and a leading double quote takes the text up to the next one.
std::string gamePathFromArgumentText(const std::string &text);
