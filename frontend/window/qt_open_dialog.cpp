// SPDX-License-Identifier: MIT
// The Open dialog on top of QFileDialog.
#include "frontend/window/qt_open_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

const char *const QtOpenDialog::kTitle = "GLOWtile-Simulator - Open...";
const char *const QtOpenDialog::kGameFilter = "GLOWtile binary (*.gtbin)";
const char *const QtOpenDialog::kAllFilesFilter = "all files (*.*)";
const char *const QtOpenDialog::kDefaultExtension = "gtbin";

void QtOpenDialog::showOpen(QWidget *parent) {
    QFileDialog dialog(parent, QString::fromLatin1(kTitle));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QString::fromLatin1(kGameFilter), QString::fromLatin1(kAllFilesFilter)});
    dialog.selectNameFilter(QString::fromLatin1(kGameFilter));
    dialog.setDefaultSuffix(QString::fromLatin1(kDefaultExtension));

    // The initial directory is kept as the text it was set to, which is usually the last game
    // file's path: start in that file's folder then. An empty or vanished path leaves the
    // dialog in the current directory.
    const QFileInfo start(initialDirectory_);
    if (!initialDirectory_.isEmpty() && start.exists())
        dialog.setDirectory(start.isDir() ? start.absoluteFilePath() : start.absolutePath());
    if (!fileName_.isEmpty())
        dialog.selectFile(fileName_);

    fileName_.clear();
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        // In the system's own spelling: a Windows library is handed backslashes.
        fileName_ = QDir::toNativeSeparators(
            QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath());
}
