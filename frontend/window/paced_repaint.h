// SPDX-License-Identifier: MIT
// Paints the panel's changed LEDs at the pace the repaint pacer sets: at once, or once the
// screen's refresh period since the last paint is over, in the newest tick's colours.
#pragma once

#include "frontend/window/repaint_pacer.h"

#include <QElapsedTimer>
#include <QTimer>

class PanelWidget;

class PacedRepaint {
  public:
    // The panel must outlive this.
    explicit PacedRepaint(PanelWidget &panel);

    // After a tick that changed LEDs, on a screen of this refresh rate (0 when unknown).
    void ledsChanged(double refreshRate);

  private:
    void paint();

    PanelWidget &panel_;
    RepaintPacer pacer_;
    // The monotonic clock the pacer counts on, from this object's creation.
    QElapsedTimer clock_;
    QTimer timer_;
};
