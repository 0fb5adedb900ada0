// SPDX-License-Identifier: MIT
// Filled figures in the layout's boxes, shared by the window's panel and by everything else that
// shows the LEDs (saved pictures, recordings), so that they look the same everywhere.
#pragma once

#include "frontend/panel/layout.h"

#include <QColor>
#include <QRect>

class QPainter;

QColor toColor(Rgb c);

// A layout box (in twips) in logical pixels.
QRect pixelRect(const Box &box);

// Fills the figure inside rect without an outline; ovals and circles are antialiased.
void paintFigure(QPainter &painter, const QRect &rect, Figure figure, Rgb colour);
