// SPDX-License-Identifier: MIT
// When the window's keys go elsewhere, and what goes with them: once the focus moves to another
// window or widget (a menu, a dialog), or the window loses the focus, is hidden or deactivated,
// the releases of the keys held never arrive, so every key counts as let go at once: the
// keyboard's buttons, and fast forward and rewind held on their keys.
#pragma once

#include <functional>

class RunSession;
class TimeControls;

class KeyboardRelease {
  public:
    // Everything given must outlive this. timeChanged hears a held action that went with the
    // keyboard: the game's time changed, and the title with it.
    KeyboardRelease(RunSession &session, TimeControls &time, std::function<void()> timeChanged);

    // The focus went to a window, or to a widget: the keys go with it unless it is this window.
    void focusMoved(bool toThisWindow);
    // The window lost the focus, or was hidden or deactivated.
    void lost();

  private:
    RunSession &session_;
    TimeControls &time_;
    std::function<void()> timeChanged_;
};
