// SPDX-License-Identifier: MIT
// The folder that this run's pictures and recordings go to: asked for once, then kept until
// the program ends.
#pragma once

#include "record/folder_dialog.h"

#include <QString>

class CaptureFolder {
  public:
    // The dialog is used, never owned; it must outlive this object.
    explicit CaptureFolder(FolderDialog &dialog);

    // The chosen folder. The first call asks with the dialog, as does every call after the user
    // cancelled; empty while no folder has been chosen.
    QString folder(QWidget *parent);

  private:
    FolderDialog &dialog_;
    QString folder_;
};
