// SPDX-License-Identifier: MIT
// The note over the panel.
#include "frontend/window/note_label.h"

#include "frontend/window/panel_widget.h"

// Shows a passing text over the panel: showNote() sizes the label to the text, places it by the
// panel's box at the current zoom and starts the single-shot timer that hides it.
NoteLabel::NoteLabel(PanelWidget *panel) : QLabel(panel), panel_(panel) {
    setObjectName(QStringLiteral("note"));
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(QStringLiteral("QLabel { background: rgba(40, 40, 40, 210); color: white;"
                                 " padding: 3px 6px; border-radius: 3px; }"));
    hide();
    hideTimer_.setSingleShot(true);
    hideTimer_.setInterval(kShownMs);
    connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
}

void NoteLabel::showNote(const QString &text) {
    setText(text);
    adjustSize();
    const QRect panel =
        panel_->toWidget(QRegion(PanelWidget::pixelRect(kBackground))).boundingRect();
    const int margin = 6 * panel_->zoom();
    setMaximumWidth(panel.width() - 2 * margin);
    move(panel.left() + margin, panel.bottom() - margin - height());
    show();
    raise();
    // Starting a running timer begins its interval anew, so a note that replaces another stays its
    // full time.
    hideTimer_.start();
}
