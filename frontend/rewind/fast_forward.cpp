// SPDX-License-Identifier: MIT
// Fast forward's two switches and its words.
#include "frontend/rewind/fast_forward.h"

#include "frontend/session/run_session.h"

void FastForward::setKeyHeld(bool held) {
    keyHeld_ = held;
    apply();
}

void FastForward::setChecked(bool checked) {
    checked_ = checked;
    apply();
}

void FastForward::setSpeed(int speed) {
    // No copy of the speed is kept here, so the switches need not be applied again.
    session_.setFastForwardSpeed(speed);
}

int FastForward::speed() const {
    return session_.fastForwardSpeed();
}

// Both switches go through here, so letting go of the key leaves fast forward on while the menu
// item is checked.
void FastForward::apply() {
    session_.setFastForward(on());
}

std::string fastForwardSpeedName(int speed) {
    return speed == 0 ? "As fast as it goes" : std::to_string(speed) + "\u00d7";
}

std::string fastForwardNote(int speed) {
    return speed == 0 ? "fast forward, as fast as it goes"
                      : "fast forward " + std::to_string(speed) + "\u00d7";
}
