// SPDX-License-Identifier: MIT
// The fast-forward speed menu.
#include "frontend/window/fast_forward_speed_menu.h"

#include "frontend/rewind/fast_forward.h"

#include <QActionGroup>

// Builds one checkable item for each offered speed, in a group that keeps a single one checked.
// The object name carries the number, which is how showSpeed finds the item again: speed 4 looks
// for MenuGWS4.
FastForwardSpeedMenu::FastForwardSpeedMenu(int speed, std::function<void(int)> chosen,
                                           QWidget *parent)
    : QMenu(QStringLiteral("Fast-forward &speed"), parent) {
    menuAction()->setObjectName(QStringLiteral("MenuGWS"));
    auto *speeds = new QActionGroup(this);
    for (const int offered : FastForward::kSpeeds) {
        QAction *item = addAction(QString::fromStdString(fastForwardSpeedName(offered)));
        item->setObjectName(QStringLiteral("MenuGWS%1").arg(offered));
        item->setCheckable(true);
        speeds->addAction(item);
        connect(item, &QAction::triggered, this, [chosen, offered] { chosen(offered); });
    }
    showSpeed(speed);
}

void FastForwardSpeedMenu::showSpeed(int speed) {
    // setChecked does not emit triggered, so showing a speed never calls chosen. A speed without
    // an item leaves the marks as they are.
    if (QAction *item = findChild<QAction *>(QStringLiteral("MenuGWS%1").arg(speed)))
        item->setChecked(true);
}
