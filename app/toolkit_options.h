// SPDX-License-Identifier: MIT
// Qt's own command-line options, known before Qt starts: Qt needs a display as soon as it
// starts, so the program tells its own options and unknown ones apart from Qt's beforehand.
#pragma once

#include <vector>

// argv without the options that Qt takes out (and their values), as Qt leaves it: argv[0]
// stays, the order is kept and Qt's options count after "--" too, as Qt takes them there.
// An option that needs a value but stands last is left, as Qt leaves it.
std::vector<char *> withoutToolkitOptions(int argc, char **argv);
