// SPDX-License-Identifier: MIT
// Choosing a game in File/Open's dialog.
#include "frontend/window/choose_game.h"

#include "frontend/window/open_dialog.h"

#include <QDir>

QString chooseGameFile(OpenDialog &dialog, QWidget *parent) {
    const QString previousDirectory = QDir::currentPath();
    dialog.setFileName(QString());
    dialog.showOpen(parent);
    QDir::setCurrent(previousDirectory);
    return dialog.fileName();
}
