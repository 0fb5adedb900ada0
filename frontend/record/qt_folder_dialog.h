// SPDX-License-Identifier: MIT
// The folder dialog with Qt's file dialog.
#pragma once

#include "frontend/record/folder_dialog.h"

class QtFolderDialog : public FolderDialog {
  public:
    QString chooseFolder(QWidget *parent, const QString &directory) override;
};
