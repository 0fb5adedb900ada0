// SPDX-License-Identifier: MIT
// Painting of filled figures.
#include "frontend/panel/figure_painting.h"

#include <QPainter>

#include <algorithm>

// Each of the four values is divided on its own and any remainder is dropped. The layout's values
// are multiples of 15, so nothing is lost: ledBox(0), {240, 240, 165, 195}, becomes 16, 16, 11,
// 13.
QRect pixelRect(const Box &box) {
    return QRect(box.left / kTwipsPerPixel, box.top / kTwipsPerPixel, box.width / kTwipsPerPixel,
                 box.height / kTwipsPerPixel);
}

QColor toColor(Rgb c) {
    return QColor(c.red, c.green, c.blue);
}

// The painter's state is not restored: it leaves with no pen, this brush and, after an oval or
// circle, antialiasing off.
void paintFigure(QPainter &painter, const QRect &rect, Figure figure, Rgb colour) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(toColor(colour));
    switch (figure) {
    case Figure::Rectangle:
        painter.fillRect(rect, toColor(colour));
        break;
    case Figure::Oval:
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.drawEllipse(QRectF(rect));
        painter.setRenderHint(QPainter::Antialiasing, false);
        break;
    case Figure::Circle: {
        const int d = std::min(rect.width(), rect.height());
        // Dividing by 2.0 keeps half pixels. An 11 by 13 box gives d = 11, set 1 pixel down.
        const QRectF circle(rect.left() + (rect.width() - d) / 2.0,
                            rect.top() + (rect.height() - d) / 2.0, d, d);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.drawEllipse(circle);
        painter.setRenderHint(QPainter::Antialiasing, false);
        break;
    }
    }
}
