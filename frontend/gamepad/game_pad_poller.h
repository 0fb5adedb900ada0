// SPDX-License-Identifier: MIT
// Polls the game pads from a Qt timer on the GUI thread while SDL is up.
#pragma once

#include "frontend/gamepad/game_pads.h"

#include <QObject>
#include <QTimer>

class GamePadPoller : public QObject {
    Q_OBJECT
  public:
    // Often enough that a pad feels as direct as the keyboard; with no controller plugged in,
    // only plugging one in is waited for, and that can wait longer.
    static constexpr int kPlayingIntervalMs = 8;
    static constexpr int kIdleIntervalMs = 250;

    explicit GamePadPoller(QObject *parent = nullptr);

    // Set the handlers here before start().
    GamePads &pads() { return pads_; }

    // Starts SDL and the timer; false (and no timer) when the program has to do without pads.
    bool start();
    // Releases what the pads hold and stops SDL and the timer.
    void stop();

    bool polling() const { return timer_.isActive(); }
    int interval() const { return timer_.interval(); }

  private:
    void poll();

    GamePads pads_;
    QTimer timer_;
};
