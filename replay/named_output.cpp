// SPDX-License-Identifier: MIT
// Creating the files named on the command line.
#include "replay/named_output.h"

#include "record/capture_file.h"

Expected<NewFile, QString> createNamedOutput(const QString &path) {
    const std::filesystem::path name = systemPath(path);
    std::error_code why;
    std::filesystem::remove(name, why);
    Expected<NewFile, std::error_code> file = NewFile::create(name);
    if (file)
        return std::move(*file);
    // Something took the name between the removal and the creation, or it is a folder.
    if (NewFile::nameTaken(file.error()))
        return failure(QStringLiteral("%1 is in the way and cannot be replaced").arg(path));
    return failure(QStringLiteral("Cannot create %1: %2")
                       .arg(path, QString::fromLocal8Bit(file.error().message())));
}
