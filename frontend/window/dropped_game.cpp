// SPDX-License-Identifier: MIT
// Which drops are games.
#include "frontend/window/dropped_game.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

// Takes the drop's path only when it is a single local file whose last suffix is gtbin:
// level.v2.GTBIN passes, level.gtbin.bak does not. The name alone decides; the file is not opened.
QString droppedGameFile(const QMimeData &data) {
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return {};
    const QString path = urls.front().toLocalFile();
    if (QFileInfo(path).suffix().compare(QStringLiteral("gtbin"), Qt::CaseInsensitive) != 0)
        return {};
    return path;
}
