// SPDX-License-Identifier: MIT
// File/Open Recent: the recent games as numbered items, filled afresh each time the menu
// opens, so that the files that are gone show greyed; "Clear list" empties the list.
#pragma once

#include <QMenu>

#include <functional>

class RecentGames;

class RecentGamesMenu : public QMenu {
  public:
    // games must outlive the menu; open() hears the game chosen.
    RecentGamesMenu(RecentGames &games, std::function<void(const QString &path)> open,
                    QWidget *parent);

  private:
    void fill();

    RecentGames &games_;
    std::function<void(const QString &)> open_;
};
