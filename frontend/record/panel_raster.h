// SPDX-License-Identifier: MIT
// The LED panel as an image at a whole-number scale, pixel for pixel as the window shows it on a
// screen with that pixel ratio: the panel's black with every LED's circle in its box.
#pragma once

#include "frontend/panel/led_stamps.h"
#include "frontend/picture/picture.h"

#include <QImage>
#include <QRect>

#include <array>
#include <cstdint>

class PanelRaster {
  public:
    explicit PanelRaster(int scale);

    int scale() const { return scale_; }
    // The panel's black rectangle, which the image covers exactly.
    QSize size() const { return size_; }
    // LED i's box inside the image.
    QRect ledRect(int i) const;
    // One LED's box at this scale (RGB32, device pixel ratio 1), made once per colour.
    const QImage &ledStamp(std::uint8_t red);

    QImage render(const LedColours &colours);

  private:
    int scale_;
    QSize size_;
    LedStamps stamps_;
};

// The panel showing these colours at the scale; 1 is the window's own size.
QImage renderPanel(const LedColours &colours, int scale);
