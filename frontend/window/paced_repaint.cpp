// SPDX-License-Identifier: MIT
// The panel's paced repaints.
#include "frontend/window/paced_repaint.h"

#include "frontend/window/panel_widget.h"

PacedRepaint::PacedRepaint(PanelWidget &panel) : panel_(panel) {
    timer_.setSingleShot(true);
    // The timer goes with this object, and its connection with it.
    QObject::connect(&timer_, &QTimer::timeout, [this] { paint(); });
    clock_.start();
}

void PacedRepaint::ledsChanged(double refreshRate) {
    if (timer_.isActive())
        return;
    const int wait = pacer_.waitBeforePaint(clock_.elapsed(), RepaintPacer::periodMs(refreshRate));
    if (wait == 0)
        paint();
    else
        timer_.start(wait);
}

void PacedRepaint::paint() {
    timer_.stop();
    if (!panel_.ledsChanged())
        return;
    panel_.paintChangedLeds();
    pacer_.painted(clock_.elapsed());
}
