// SPDX-License-Identifier: MIT
// Creating the files named on the command line.
#include "replay/named_output.h"

#include "record/capture_file.h"

bool createNamedOutput(const QString &path, NewFile &file, QString &error) {
    const std::filesystem::path name = systemPath(path);
    std::error_code why;
    std::filesystem::remove(name, why);
    switch (NewFile::create(name, file, why)) {
    case NewFile::Outcome::Created:
        return true;
    case NewFile::Outcome::Exists:
        // Something took the name between the removal and the creation, or it is a folder.
        error = QStringLiteral("%1 is in the way and cannot be replaced").arg(path);
        return false;
    case NewFile::Outcome::Failed:
        break;
    }
    error = QStringLiteral("Cannot create %1: %2").arg(path, QString::fromLocal8Bit(why.message()));
    return false;
}
