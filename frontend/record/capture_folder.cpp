// SPDX-License-Identifier: MIT
// Choosing, keeping and making the capture folder.
#include "frontend/record/capture_folder.h"

#include "frontend/record/capture_name.h"
#include "frontend/settings/settings_record.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// Finds the folder to save into by falling back step by step. folder() tries the chosen one, then
// the default, and asks through choose() only when neither can be had. A choice goes through
// remember() into memory and, given settings, the configuration; chosen() reads it back in that
// order.
CaptureFolder::Places CaptureFolder::Places::standard(SettingsRecord *settings) {
    return {QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), QDir::homePath(),
            settings};
}

CaptureFolder::CaptureFolder(FolderDialog &dialog, Places places)
    : dialog_(dialog), places_(std::move(places)) {}

QString CaptureFolder::defaultFolder() const {
    return defaultCaptureFolder(places_.pictures, places_.home);
}

QString CaptureFolder::chosen() const {
    // Memory comes first, so a choice holds for this run even without settings.
    if (!chosenThisRun_.isEmpty())
        return chosenThisRun_;
    return places_.settings ? places_.settings->pictureFolder() : QString();
}

void CaptureFolder::remember(const QString &folder) {
    chosenThisRun_ = folder;
    if (places_.settings)
        places_.settings->savePictureFolder(folder);
}

QString CaptureFolder::folder(QWidget *parent) {
    // A chosen folder that is gone (a drive unplugged) is not made again: it may come back, and
    // stays chosen meanwhile.
    if (const QString folder = chosen(); !folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    const QString fallback = defaultFolder();
    // mkpath also succeeds when the folder already exists.
    if (QDir().mkpath(fallback) && QFileInfo(fallback).isDir())
        return fallback;
    if (!choose(parent))
        return {};
    // Not empty here: choose() returns true only after remembering a non-empty folder.
    return chosen();
}

bool CaptureFolder::choose(QWidget *parent) {
    QString start = chosen();
    // Opening the dialog never creates the default folder; while that is missing, browsing starts
    // at home.
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QFileInfo(defaultFolder()).isDir() ? defaultFolder() : places_.home;
    const QString folder = dialog_.chooseFolder(parent, start);
    if (folder.isEmpty())
        return false;
    remember(folder);
    return true;
}
