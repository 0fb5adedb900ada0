// SPDX-License-Identifier: MIT
// The file-open dialog as the Open command sees it, so that tests can stand in for it.
#pragma once

#include <QString>

class QWidget;

class OpenDialog {
  public:
    virtual ~OpenDialog() = default;
    virtual void setFileName(const QString &fileName) = 0;
    virtual QString fileName() const = 0;
    // The text as given: a file's path, a folder, or empty.
    virtual void setInitialDirectory(const QString &directory) = 0;
    virtual QString initialDirectory() const = 0;
    // Shows the dialog modally; afterwards fileName() is the chosen file's full path, or empty
    // when the user cancelled.
    virtual void showOpen(QWidget *parent) = 0;
};
