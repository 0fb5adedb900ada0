// SPDX-License-Identifier: MIT
// Game/Fast-forward speed: one item for each speed on offer, the speed in use checked.
#pragma once

#include <QMenu>

#include <functional>

class FastForwardSpeedMenu : public QMenu {
  public:
    // chosen() hears the speed the user picks.
    FastForwardSpeedMenu(int speed, std::function<void(int speed)> chosen, QWidget *parent);

    // Checks the item of this speed, when the menu offers it.
    void showSpeed(int speed);
};
