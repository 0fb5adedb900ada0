// SPDX-License-Identifier: MIT
// The folder that pictures and recordings go to: the one the user chose, kept in the
// configuration, or else the program's own folder in the user's pictures folder.
#pragma once

#include "frontend/record/folder_dialog.h"

#include <QString>

class SettingsRecord;

class CaptureFolder {
  public:
    // Where the default folder lies, and where a chosen one is kept (none: for this run only).
    struct Places {
        QString pictures; // the desktop's pictures folder, empty when it names none
        QString home;
        SettingsRecord *settings = nullptr;
        static Places standard(SettingsRecord *settings = nullptr);
    };

    // The dialog is used, never owned; it and the settings must outlive this object.
    explicit CaptureFolder(FolderDialog &dialog, Places places = Places::standard());

    // The folder to save into now: the chosen one while it is there; else the default, made
    // when missing. Only when that cannot be made does the dialog ask. Empty when no folder
    // can be had (the user cancelled).
    QString folder(QWidget *parent);
    // Game/Picture folder…: asks, starting in the folder in use, and keeps a folder chosen.
    // False when the user cancelled; the folder stays as it was.
    bool choose(QWidget *parent);
    // The default folder, made or not.
    QString defaultFolder() const;

  private:
    QString chosen() const;
    void remember(const QString &folder);

    FolderDialog &dialog_;
    Places places_;
    QString chosenThisRun_;
};
