// SPDX-License-Identifier: MIT
// Asking for the capture folder once per run.
#include "record/capture_folder.h"

#include <QStandardPaths>

CaptureFolder::CaptureFolder(FolderDialog &dialog) : dialog_(dialog) {}

QString CaptureFolder::folder(QWidget *parent) {
    if (folder_.isEmpty())
        folder_ = dialog_.chooseFolder(
            parent, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    return folder_;
}
