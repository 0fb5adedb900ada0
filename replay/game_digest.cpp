// SPDX-License-Identifier: MIT
// Hashing a game file.
#include "replay/game_digest.h"

#include <QCryptographicHash>
#include <QFile>

// Streams the file through SHA-256 and returns the digest as hex text, or a message when opening
// or reading fails.
Expected<std::string, QString> gameFileSha256(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("cannot read the game %1: %2").arg(path, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // False after a failed read, so no digest covers part of a file.
    if (!hash.addData(&file))
        return failure(QStringLiteral("cannot read the game %1: %2").arg(path, file.errorString()));
    return hash.result().toHex().toStdString();
}
