// SPDX-License-Identifier: MIT
// The short note over the panel that names a file just saved: in the panel's bottom left
// corner, out of the way of the mouse, the keyboard and dropped files, gone by itself.
#pragma once

#include <QLabel>
#include <QTimer>

class PanelWidget;

class NoteLabel : public QLabel {
  public:
    static constexpr int kShownMs = 2000;

    explicit NoteLabel(PanelWidget *panel);

    // Shows text for kShownMs, inside the panel's black at any zoom.
    void showNote(const QString &text);

  private:
    PanelWidget *panel_;
    QTimer hideTimer_;
};
