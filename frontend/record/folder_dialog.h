// SPDX-License-Identifier: MIT
// The folder dialog as the picture and recording commands see it, so that tests can stand in
// for it.
#pragma once

#include <QString>

class QWidget;

class FolderDialog {
  public:
    virtual ~FolderDialog() = default;
    // Shows the dialog modally, starting in `directory`; returns the chosen folder, or an empty
    // text when the user cancelled.
    virtual QString chooseFolder(QWidget *parent, const QString &directory) = 0;
};
