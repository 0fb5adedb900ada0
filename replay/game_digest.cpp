// SPDX-License-Identifier: MIT
// Hashing a game file.
#include "replay/game_digest.h"

#include <QCryptographicHash>
#include <QFile>

std::optional<std::string> gameFileSha256(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result().toHex().toStdString();
}
