// SPDX-License-Identifier: MIT
// Where the LEDs' stamps lie: the one placement that the window's panel, saved pictures,
// recordings and the full-screen view all use, so that an LED is never a pixel off in one of them.
#pragma once

#include <QPoint>
#include <QtGlobal>

// The top-left corner of LED i's stamp (LedStamps::forPanel(ratio)) in an image of the panel's
// black box drawn at `ratio` device pixels per logical pixel, the box's top-left corner at (0, 0).
// Each corner is the layout's own, rounded to the nearest device pixel, and never so far right or
// down that the stamp would leave the image, whatever the rounding at odd pixel ratios.
QPoint ledStampAt(int i, qreal ratio);
