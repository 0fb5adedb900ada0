// SPDX-License-Identifier: MIT
// Capture names and the default capture folder.
#include "frontend/record/capture_name.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Long enough for any sensible game name, short enough that the time always fits beside it.
constexpr int kMaxGameName = 64;
} // namespace

QString captureGameName(const QString &gamePath) {
    // Both separators, whatever the system, so that a Windows path names its file here too.
    const QString file = QString(gamePath).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString base = QFileInfo(file).completeBaseName();
    QString name;
    for (const QChar c : base) {
        const bool keep = c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') ||
                          c == QLatin1Char('-');
        if (keep)
            name += c;
        else if (!name.endsWith(QLatin1Char('-')))
            name += QLatin1Char('-');
    }
    // No hidden files, no name that ends in a dot (Windows drops it), no dangling dashes.
    while (!name.isEmpty() &&
           (name.front() == QLatin1Char('.') || name.front() == QLatin1Char('-')))
        name.remove(0, 1);
    name.truncate(kMaxGameName);
    while (!name.isEmpty() && (name.back() == QLatin1Char('.') || name.back() == QLatin1Char('-')))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("glowtile") : name;
}

QString captureStem(const QString &gamePath, const QDateTime &when) {
    return captureGameName(gamePath) + QLatin1Char('-') +
           when.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
}

QString defaultCaptureFolder(const QString &picturesFolder, const QString &homeFolder) {
    const QString parent = picturesFolder.isEmpty() ? homeFolder : picturesFolder;
    return QDir(parent).filePath(QString::fromLatin1(kCaptureSubfolder));
}
