// SPDX-License-Identifier: MIT
// Files the user names on the command line for the program to write (a recording, a GIF).
#pragma once

#include "base/expected.h"
#include "record/new_file.h"

#include <QString>

// Creates the file at path afresh: one that is there is replaced, a link by a file of its own
// (what it points to is never written). The error is a message for the user.
Expected<NewFile, QString> createNamedOutput(const QString &path);
