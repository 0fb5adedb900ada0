// SPDX-License-Identifier: MIT
// Fast forward, on while its key is held or while its menu item is checked, at the speed
// chosen; and the words the title shows for it.
#pragma once

#include <string>

class RunSession;

class FastForward {
  public:
    // The speeds the menu offers; 0 is as fast as it goes.
    static constexpr int kSpeeds[] = {2, 4, 8, 16, 0};

    explicit FastForward(RunSession &session) : session_(session) {}

    void setKeyHeld(bool held);
    void setChecked(bool checked);
    void setSpeed(int speed);
    int speed() const;
    bool on() const { return keyHeld_ || checked_; }

  private:
    void apply();

    RunSession &session_;
    bool keyHeld_ = false;
    bool checked_ = false;
};

// "fast forward 4×", "fast forward, as fast as it goes"; a menu item's "&4×".
std::string fastForwardNote(int speed);
std::string fastForwardSpeedName(int speed);
