// SPDX-License-Identifier: MIT
// Time-stamped file names that are claimed by creating the file.
#include "frontend/record/capture_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

// Far more than a user saves within one millisecond; stops the search in a folder that
// refuses files in some odd way.
constexpr int kMaxSuffix = 1000;

// Used for paths in messages, so that users see their platform's separators.
QString native(const QString &path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

// Windows paths are built from wide characters; elsewhere the name becomes the bytes Qt itself
// uses for file names. qtPath is the way back, so the two must change together.
std::filesystem::path systemPath(const QString &path) {
#ifdef _WIN32
    return QDir::toNativeSeparators(path).toStdWString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

QString qtPath(const std::filesystem::path &path) {
#ifdef _WIN32
    return QDir::fromNativeSeparators(QString::fromStdWString(path.native()));
#else
    return QFile::decodeName(path.c_str());
#endif
}

QString writeProblem(const std::error_code &error, const QString &path) {
    // Comparing with std::errc matches the meaning of the error, not one platform's number. A full
    // device is reported by its folder, since the file is not at fault.
    if (error == std::errc::no_space_on_device)
        return QStringLiteral("there is no space left on the device that holds the folder %1")
            .arg(native(QFileInfo(path).absolutePath()));
    return QStringLiteral("%1 cannot be written (%2)")
        .arg(native(path), QString::fromLocal8Bit(error.message()));
}

// Creates one file per ending, all sharing one stem, or none at all. If "game.a" is created but
// "game.b" is taken, "game.a" is removed and both are tried again as "game-2".
NewCaptureFiles createCaptureFiles(const QString &folder, const QString &stem,
                                   const QStringList &endings, Disk &disk) {
    NewCaptureFiles result;
    const QDir dir(folder);
    for (int n = 1; n <= kMaxSuffix; ++n) {
        const QString name = n == 1 ? stem : stem + QStringLiteral("-%1").arg(n);
        std::optional<std::error_code> refused;
        for (const QString &ending : endings) {
            const QString path = dir.filePath(name + ending);
            Expected<NewFile, std::error_code> file = NewFile::create(systemPath(path), disk);
            if (!file) {
                // The code is copied because it is still needed after the loop, where file is
                // gone.
                refused = file.error();
                // A taken name only leads to the next suffix. Any other refusal is final, and its
                // text is made here while the path is known.
                if (!NewFile::nameTaken(*refused)) {
                    const QString why = *refused == std::errc::no_space_on_device
                                            ? writeProblem(*refused, path)
                                            : QString::fromLocal8Bit(refused->message());
                    result.error = QStringLiteral("Cannot create %1: %2.").arg(native(path), why);
                }
                break;
            }
            // Files and paths grow together, so equal positions belong to the same file.
            result.files.push_back(std::move(*file));
            result.paths << path;
        }
        if (!refused)
            return result;
        // Only our own empty files go again: the set must share one stem.
        for (NewFile &file : result.files)
            file.remove();
        result.files.clear();
        result.paths.clear();
        // Another suffix is tried only for a taken name; for other refusals the error is already
        // set and both lists are empty.
        if (!NewFile::nameTaken(*refused))
            return result;
    }
    // Reached once every name up to the suffix "-1000" was taken.
    result.error = QStringLiteral("No free file name for %1 in %2.").arg(stem, native(folder));
    return result;
}
