// SPDX-License-Identifier: MIT
// The LED panel alone, as large as the view allows: for showing a game full screen.
#pragma once

#include "frontend/panel/led_stamps.h"
#include "frontend/panel/panel_state.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

class QScreen;

// Where the LEDs lie in a view, in device pixels. The panel's LED pitch (180 twips across, 300
// down) and circle (165 twips) are scaled by one factor, a whole number of device pixels for
// every 60 twips, so that every LED is spaced exactly alike and drawn from the same pixels;
// the circle's diameter is rounded to a whole pixel. The LEDs keep the panel's own black margin
// of 120 twips on every side and are centred in the view.
struct LedViewGeometry {
    int unit = 1; // device pixels per 60 twips
    int pitchX = 0;
    int pitchY = 0;
    int diameter = 0;
    QPoint origin; // top-left corner of the circle of Led(0)

    static LedViewGeometry fit(QSize devicePixels);
    QRect circle(int i) const;
};

class LedView : public QWidget {
    Q_OBJECT
  public:
    // Shows the LED colours of state, which must outlive the view; call update() after they
    // change.
    explicit LedView(const PanelState &state, QWidget *parent = nullptr);

    // Key presses and releases other than Esc go on to target (the game's window), so that the
    // game can be played while the view is shown; without one they are left to the parent.
    void setKeyTarget(QWidget *target) { keyTarget_ = target; }

    // Shows the view over the whole screen.
    void showFullScreenOn(QScreen *screen);

  signals:
    // Esc was pressed: the view should be left.
    void leave();

  protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

  private:
    const PanelState &state_;
    QWidget *keyTarget_ = nullptr;
    LedStamps ledStamps_ = LedStamps::forCircle(0);
};
