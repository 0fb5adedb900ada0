// SPDX-License-Identifier: MIT
// Game pads in a build without SDL: there never are any, and the program runs without them.
#include "frontend/gamepad/game_pads.h"

GamePads::~GamePads() = default;

bool GamePads::start() {
    return false;
}

void GamePads::stop() {}

void GamePads::poll() {}

void GamePads::setButtonMaps(const PadButtonMaps &maps) {
    maps_ = maps;
}
