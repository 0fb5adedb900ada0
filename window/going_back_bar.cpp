// SPDX-License-Identifier: MIT
// The going-back progress bar.
#include "window/going_back_bar.h"

#include "window/caption.h"

GoingBackBar::GoingBackBar(QWidget *parent) : parent_(parent) {
    clock_.start();
}

void GoingBackBar::update(std::uint64_t steps, std::uint64_t step) {
    switch (progress_.update(steps, step, clock_.elapsed())) {
    case GoingBackProgress::Bar::Close:
        close();
        return;
    case GoingBackProgress::Bar::Keep:
        return;
    case GoingBackProgress::Bar::Show:
        break;
    }
    if (!dialog_) {
        dialog_ = std::make_unique<QProgressDialog>(
            QStringLiteral("Going back: the game plays again up to the picture shown…"), QString(),
            0, GoingBackProgress::kScale, parent_);
        dialog_->setWindowTitle(QString::fromLatin1(kCaption));
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setMinimumDuration(500);
    }
    // The library is busy throughout: what the dialog lets in waits for the replay's end.
    dialog_->setValue(progress_.value());
}

void GoingBackBar::close() {
    dialog_.reset();
    progress_.closed();
}
