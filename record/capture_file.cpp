// SPDX-License-Identifier: MIT
// Time-stamped file names that are claimed by creating the file.
#include "record/capture_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Far more than a user saves within one millisecond; stops the search in a folder that
// refuses files in some odd way.
constexpr int kMaxSuffix = 1000;

QString native(const QString &path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

// Windows gets the path as wide text, which can hold any name whatever the code page; elsewhere
// the path becomes bytes in the encoding that Qt uses for file names. qtPath() is the way back.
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
    // Compared with the portable condition rather than a raw number, because the code's value
    // differs between systems.
    if (error == std::errc::no_space_on_device)
        return QStringLiteral("there is no space left on the device that holds the folder %1")
            .arg(native(QFileInfo(path).absolutePath()));
    // Both texts go into one arg() call: with two chained calls, a "%2" inside the path would
    // itself be replaced.
    return QStringLiteral("%1 cannot be written (%2)")
        .arg(native(path), QString::fromLocal8Bit(error.message()));
}

NewCaptureFiles createCaptureFiles(const QString &folder, const QString &stem,
                                   const QStringList &endings, Disk &disk) {
    NewCaptureFiles result;
    const QDir dir(folder);
    for (int n = 1; n <= kMaxSuffix; ++n) {
        const QString name = n == 1 ? stem : stem + QStringLiteral("-%1").arg(n);
        // Starting from Created makes an empty list of endings succeed at once, with no files.
        NewFile::Outcome outcome = NewFile::Outcome::Created;
        for (const QString &ending : endings) {
            const QString path = dir.filePath(name + ending);
            NewFile file;
            std::error_code error;
            outcome = NewFile::create(systemPath(path), file, error, disk);
            if (outcome == NewFile::Outcome::Failed) {
                // The sentence already names the file, so the longer text is used only for a full
                // disk, where it adds the folder.
                const QString why = error == std::errc::no_space_on_device
                                        ? writeProblem(error, path)
                                        : QString::fromLocal8Bit(error.message());
                result.error = QStringLiteral("Cannot create %1: %2.").arg(native(path), why);
            }
            // One taken name is enough to give up this suffix for the whole set.
            if (outcome != NewFile::Outcome::Created)
                break;
            result.files.push_back(std::move(file));
            result.paths << path;
        }
        if (outcome == NewFile::Outcome::Created)
            return result;
        // Only our own empty files go again: the set must share one stem.
        for (NewFile &file : result.files)
            file.remove();
        // Files and paths are emptied together, so the next suffix starts afresh and a failure
        // returns neither, only the error.
        result.files.clear();
        result.paths.clear();
        if (outcome == NewFile::Outcome::Failed)
            return result;
    }
    // Reached only once every name up to "stem-1000" has met a taken one.
    result.error = QStringLiteral("No free file name for %1 in %2.").arg(stem, native(folder));
    return result;
}
