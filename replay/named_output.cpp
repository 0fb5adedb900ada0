// SPDX-License-Identifier: MIT
// Creating the files named on the command line.
#include "replay/named_output.h"

#include "record/capture_file.h"

Expected<NewFile, QString> createNamedOutput(const QString &path) {
    const std::filesystem::path name = systemPath(path);
    std::error_code why;
    std::filesystem::remove(name, why);
    NewFile file;
    switch (NewFile::create(name, file, why)) {
    case NewFile::Outcome::Created:
        return file;
    case NewFile::Outcome::Exists:
        // Something took the name between the removal and the creation, or it is a folder.
        return failure(QStringLiteral("%1 is in the way and cannot be replaced").arg(path));
    case NewFile::Outcome::Failed:
        break;
    }
    return failure(
        QStringLiteral("Cannot create %1: %2").arg(path, QString::fromLocal8Bit(why.message())));
}
