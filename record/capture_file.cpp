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

enum class Claim { Created, Taken, Failed };

Claim claim(const QString &path, QString &error) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return Claim::Created;
    if (QFileInfo::exists(path))
        return Claim::Taken;
    error = QStringLiteral("Cannot create %1: %2")
                .arg(QDir::toNativeSeparators(path), file.errorString());
    return Claim::Failed;
}

} // namespace

NewCaptureFiles createCaptureFiles(const QString &folder, const QString &stem,
                                   const QStringList &endings) {
    NewCaptureFiles result;
    const QDir dir(folder);
    for (int n = 1; n <= kMaxSuffix; ++n) {
        const QString name = n == 1 ? stem : stem + QStringLiteral("-%1").arg(n);
        QStringList created;
        Claim outcome = Claim::Created;
        for (const QString &ending : endings) {
            const QString path = dir.filePath(name + ending);
            outcome = claim(path, result.error);
            if (outcome != Claim::Created)
                break;
            created << path;
        }
        if (outcome == Claim::Created) {
            result.paths = created;
            return result;
        }
        // Only our own empty files go again: the set must share one stem.
        for (const QString &path : created)
            QFile::remove(path);
        if (outcome == Claim::Failed)
            return result;
    }
    result.error = QStringLiteral("No free file name for %1 in %2")
                       .arg(stem, QDir::toNativeSeparators(folder));
    return result;
}
