// SPDX-License-Identifier: MIT
// The recent games' menu.
#include "frontend/window/recent_games_menu.h"

#include "frontend/window/recent_games.h"

#include <QDir>
#include <QFileInfo>

RecentGamesMenu::RecentGamesMenu(RecentGames &games, std::function<void(const QString &)> open,
                                 QWidget *parent)
    : QMenu(QStringLiteral("Open &Recent"), parent), games_(games), open_(std::move(open)) {
    menuAction()->setObjectName(QStringLiteral("MenuFR"));
    // Whether the files are still there is looked at only when the menu opens.
    connect(this, &QMenu::aboutToShow, this, &RecentGamesMenu::fill);
}

void RecentGamesMenu::fill() {
    clear();
    const QStringList &games = games_.entries();
    for (int i = 0; i < games.size(); ++i) {
        const QString &path = games[i];
        const QString shown = fontMetrics().elidedText(
            QDir::toNativeSeparators(path), Qt::ElideMiddle, 60 * fontMetrics().averageCharWidth());
        // "&1" to "&8": the number is the access key, and no "&" of the path makes another.
        QAction *item =
            addAction(QStringLiteral("&%1  %2").arg(i + 1).arg(QString(shown).replace('&', "&&")));
        item->setEnabled(QFileInfo::exists(path));
        connect(item, &QAction::triggered, this, [this, path] { open_(path); });
    }
    if (games.isEmpty())
        addAction(QStringLiteral("No games yet"))->setEnabled(false);
    addSeparator();
    QAction *clearItem = addAction(QStringLiteral("&Clear list"), this, [this] { games_.clear(); });
    clearItem->setEnabled(!games.isEmpty());
}
