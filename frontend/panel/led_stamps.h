// SPDX-License-Identifier: MIT
// The one LED renderer: an LED's pixels in each colour, drawn once and then only copied, for the
// window's panel, the full-screen view, saved pictures and recordings alike.
#pragma once

#include "frontend/picture/picture.h"

#include <QImage>
#include <QSize>

#include <array>
#include <cstdint>

class LedStamps {
  public:
    // The layout's LED box at `ratio` device pixels per logical pixel, its circle centred in it:
    // what the window shows on a screen with that pixel ratio.
    static LedStamps forPanel(qreal ratio);
    // A square of `diameter` device pixels that its circle fills.
    static LedStamps forCircle(int diameter);

    // The stamp's size in device pixels.
    QSize size() const { return size_; }
    // The lit circle on the panel's black, which is what lies behind every LED: opaque RGB32 at
    // a device pixel ratio of 1, placed pixel for pixel by the callers. Drawn on first use, so
    // that every LED of a colour has the very same pixels.
    const QImage &stamp(std::uint8_t red);

  private:
    LedStamps(QSize logicalBox, qreal ratio);

    QSize box_;
    qreal ratio_;
    QSize size_;
    std::array<QImage, 256> stamps_;
};
