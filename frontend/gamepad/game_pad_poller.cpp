// SPDX-License-Identifier: MIT
// The timer that drives the game pads.
#include "frontend/gamepad/game_pad_poller.h"

GamePadPoller::GamePadPoller(QObject *parent) : QObject(parent) {
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &GamePadPoller::poll);
}

bool GamePadPoller::start() {
    if (!pads_.start())
        return false;
    // The first poll runs at once and also starts the timer, since only poll() picks the interval.
    poll();
    return true;
}

void GamePadPoller::stop() {
    timer_.stop();
    pads_.stop();
}

void GamePadPoller::poll() {
    pads_.poll();
    if (!pads_.running())
        return;
    const bool playing = pads_.connected(0) || pads_.connected(1);
    const int interval = playing ? kPlayingIntervalMs : kIdleIntervalMs;
    // Starting an active QTimer begins its wait anew, so it is restarted only when the interval
    // changes, say from 250 to 8 ms once a controller connects.
    if (!timer_.isActive() || timer_.interval() != interval)
        timer_.start(interval);
}
