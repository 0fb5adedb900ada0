// SPDX-License-Identifier: MIT
// A game controller that exists only in SDL, for tests that play pads without hardware.
#pragma once

// Our main stays ours; SDL must not rename it on the platforms where it would.
#define SDL_MAIN_HANDLED
#include <SDL.h>

class VirtualPad {
  public:
    // Call once before SDL starts: only virtual pads count as game controllers then, so a real
    // pad on the test machine changes nothing.
    static void useOnlyVirtualPads();

    // Plugs the pad in; SDL's joystick subsystem must be running.
    VirtualPad();
    ~VirtualPad();
    VirtualPad(const VirtualPad &) = delete;
    VirtualPad &operator=(const VirtualPad &) = delete;

    bool plugged() const { return joystick_ != nullptr; }

    // By SDL's game-controller numbers. Take effect when SDL next updates its joysticks.
    void setButton(SDL_GameControllerButton button, bool down);
    void setAxis(SDL_GameControllerAxis axis, Sint16 value);

    void unplug();

  private:
    SDL_Joystick *joystick_ = nullptr;
    SDL_JoystickID instance_ = -1;
};
