// SPDX-License-Identifier: MIT
// Placing the LEDs' stamps.
#include "frontend/panel/led_places.h"

#include "frontend/panel/figure_painting.h"
#include "frontend/panel/layout.h"

#include <QRect>
#include <QSize>

#include <algorithm>

// For i = 27 at ratio 1.5, the box starts at pixel (28, 36) and the panel at (8, 8), so (20, 28)
// scales to (30, 42).
QPoint ledStampAt(int i, qreal ratio) {
    const QRect panel = pixelRect(kBackground);
    const QRect box = pixelRect(ledBox(i));
    const QPointF logical = box.topLeft() - panel.topLeft();
    const QSize image = panel.size() * ratio;
    const QSize stamp = box.size() * ratio;
    // Position, stamp and image are rounded separately, so their sum could pass the edge without
    // these caps.
    return QPoint(std::min(qRound(logical.x() * ratio), image.width() - stamp.width()),
                  std::min(qRound(logical.y() * ratio),
                           image.height() - std::min(stamp.height(), image.height())));
}
