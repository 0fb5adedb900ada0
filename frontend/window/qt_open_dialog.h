// SPDX-License-Identifier: MIT
// The Open dialog on top of QFileDialog.
#pragma once

#include "frontend/window/open_dialog.h"

// Keeps a file name and a starting folder as text between calls; showOpen() sets up a fresh
// QFileDialog from both, then replaces the name with the chosen file's absolute path, or leaves it
// empty on cancel.
class QtOpenDialog : public OpenDialog {
  public:
    static const char *const kTitle;
    static const char *const kGameFilter;
    static const char *const kAllFilesFilter;
    static const char *const kDefaultExtension;

    void setFileName(const QString &fileName) override { fileName_ = fileName; }
    QString fileName() const override { return fileName_; }
    void setInitialDirectory(const QString &directory) override { initialDirectory_ = directory; }
    QString initialDirectory() const override { return initialDirectory_; }
    void showOpen(QWidget *parent) override;

  private:
    QString fileName_;
    QString initialDirectory_;
};
