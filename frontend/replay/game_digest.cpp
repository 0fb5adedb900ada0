// SPDX-License-Identifier: MIT
// Hashing a game file.
#include "frontend/replay/game_digest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// Turns a path away with a message fit for the user unless it names an existing regular file, and
// hashes a game in SHA-256 only after that same check. Failures come back as text in the Expected.
Expected<void, QString> checkGameFile(const QString &path) {
    return checkInputFile(path, QStringLiteral("the game"));
}

Expected<void, QString> checkInputFile(const QString &path, const QString &what) {
    // Through links, and a regular file only: Qt counts FIFOs and devices as something else.
    const QFileInfo info(path);
    // A link whose target is gone also ends here, since exists() follows it.
    if (!info.exists())
        return failure(QStringLiteral("cannot read %1 %2: there is no such file")
                           .arg(what, QDir::toNativeSeparators(path)));
    if (!info.isFile())
        return failure(QStringLiteral("%1 %2 is not a regular file")
                           .arg(what, QDir::toNativeSeparators(path)));
    return {};
}

Expected<std::string, QString> gameFileSha256(const QString &path) {
    if (Expected<void, QString> regular = checkGameFile(path); !regular)
        return failure(regular.error());
    QFile file(path);
    // The check looked at the kind of file, not at permissions, so opening can still fail.
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("cannot read the game %1: %2").arg(path, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads to the end in pieces, so a large game is not held in memory whole; false means reading
    // broke off, and a digest of part of the file must not pass for the game's.
    if (!hash.addData(&file))
        return failure(QStringLiteral("cannot read the game %1: %2").arg(path, file.errorString()));
    return hash.result().toHex().toStdString();
}
