// SPDX-License-Identifier: MIT
// The window's message boxes (the Info box, a warning), so that tests can stand in for them,
// and the Info box's text.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

class QWidget;

class InfoBox {
  public:
    virtual ~InfoBox() = default;
    // Modal, with the information icon and one OK button; returns when the user closes it.
    virtual void show(QWidget *parent, const QString &title, const QString &text) = 0;
    // The same with the warning icon, for what went wrong.
    virtual void warn(QWidget *parent, const QString &title, const QString &text) = 0;
};

class QtInfoBox : public InfoBox {
  public:
    void show(QWidget *parent, const QString &title, const QString &text) override;
    void warn(QWidget *parent, const QString &title, const QString &text) override;
};

// The ten lines of the Info box joined by CR LF: ours, then the library's info text taken from
// the buffer up to its first zero byte, or the whole buffer when it has none. The third line
// names documentsFolder, where the documents of the copy that runs are, when it is known.
QString infoText(const char *libraryBuffer, std::size_t size, const QString &documentsFolder = {});
