// SPDX-License-Identifier: MIT
// Filled figures and the pre-rendered LED, shared by the window's panel and by everything else
// that shows the LEDs (saved pictures, recordings), so that they look the same everywhere.
#pragma once

#include "window/layout.h"

#include <QColor>
#include <QImage>
#include <QRect>

class QPainter;
class QSize;

QColor toColor(Rgb c);

// A layout box (in twips) in logical pixels.
QRect pixelRect(const Box &box);

// Fills the figure inside rect without an outline; ovals and circles are antialiased.
void paintFigure(QPainter &painter, const QRect &rect, Figure figure, Rgb colour);

// One LED's box of the given logical size at `ratio` device pixels per logical pixel: the lit
// circle on the panel's black, which is what lies behind every LED. The image is opaque and
// carries `ratio` as its device pixel ratio.
QImage ledImage(const QSize &box, std::uint8_t red, qreal ratio);
