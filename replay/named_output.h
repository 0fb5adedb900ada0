// SPDX-License-Identifier: MIT
// Files the user names on the command line for the program to write (a recording, a GIF).
#pragma once

#include "record/new_file.h"

#include <QString>

// Creates the file at path afresh: one that is there is replaced, a link by a file of its own
// (what it points to is never written). false, with error for the user, when it cannot be.
bool createNamedOutput(const QString &path, NewFile &file, QString &error);
