// SPDX-License-Identifier: MIT
// The program's icon, drawn in code: a red LED in a white ring with eight short rays.
#pragma once

#include <QIcon>

class QPainter;
class QRectF;

// An icon that renders sharply at any size, with hand-tuned 16 and 32 pixel versions.
QIcon appIcon();

// Paints the icon into rect; at 16 and 32 pixels, with lines snapped to whole pixels.
void paintAppIcon(QPainter &painter, const QRectF &rect);
