// SPDX-License-Identifier: MIT
// Qt's folder chooser, modal to the window.
#include "frontend/record/qt_folder_dialog.h"

#include <QFileDialog>

QString QtFolderDialog::chooseFolder(QWidget *parent, const QString &directory) {
    return QFileDialog::getExistingDirectory(
        parent, QStringLiteral("Save pictures and recordings in"), directory);
}
