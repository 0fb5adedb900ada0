// SPDX-License-Identifier: MIT
// The going-back progress bar.
#include "frontend/window/going_back_bar.h"

#include "frontend/window/caption.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>

#include <utility>

GoingBackBar::GoingBackBar(QWidget *parent) : parent_(parent) {
    clock_.start();
}

GoingBackBar::~GoingBackBar() = default;

void GoingBackBar::update(std::uint64_t steps, std::uint64_t step) {
    if (cancelled_)
        return;
    switch (progress_.update(steps, step, clock_.elapsed())) {
    case GoingBackProgress::Bar::Close:
        close();
        return;
    case GoingBackProgress::Bar::Keep:
        return;
    case GoingBackProgress::Bar::Show:
        break;
    }
    if (!dialog_)
        make();
    dialog_->setValue(progress_.value());
    // The library is busy throughout: what comes now (a key, a load, Info) waits for the
    // replay's end, a tick is dropped, and Cancel, Quit and Open stop the replay.
    if (dialog_->isVisible())
        QCoreApplication::processEvents();
}

void GoingBackBar::make() {
    dialog_ = std::make_unique<QProgressDialog>(
        QStringLiteral("Going back: the game plays again up to the picture shown…"),
        QStringLiteral("Cancel"), 0, GoingBackProgress::kScale, parent_);
    dialog_->setWindowTitle(QString::fromLatin1(kCaption));
    // Not modal: a window blocked by a modal one loses its close box and its menus' keys.
    dialog_->setWindowModality(Qt::NonModal);
    dialog_->setMinimumDuration(500);
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    const auto cancel = [this] {
        if (std::exchange(cancelled_, true))
            return;
        if (commands_.cancel)
            commands_.cancel();
    };
    QObject::connect(dialog_.get(), &QProgressDialog::canceled, dialog_.get(), cancel);
    // Escape and the bar's own close box.
    QObject::connect(dialog_.get(), &QDialog::rejected, dialog_.get(), cancel);
    // The window's own shortcuts do not reach it while the bar has the keyboard.
    const auto addKey = [this](const QKeySequence &key, std::function<void()> *command) {
        auto *action = new QAction(dialog_.get());
        action->setShortcut(key);
        QObject::connect(action, &QAction::triggered, dialog_.get(), [command] {
            if (*command)
                (*command)();
        });
        dialog_->addAction(action);
    };
    // As the File menu has them.
    addKey(QKeySequence(Qt::CTRL | Qt::Key_Q), &commands_.quit);
    addKey(QKeySequence(QKeySequence::Open), &commands_.open);
}

void GoingBackBar::close() {
    cancelled_ = false;
    progress_.closed();
    if (!dialog_)
        return;
    // Perhaps inside one of its own signals: it goes once they have returned.
    dialog_->hide();
    dialog_.release()->deleteLater();
}
