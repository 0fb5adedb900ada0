// SPDX-License-Identifier: MIT
// Drawing the LEDs' stamps.
#include "frontend/panel/led_stamps.h"

#include "frontend/panel/figure_painting.h"
#include "frontend/panel/layout.h"

#include <QPainter>

LedStamps LedStamps::forPanel(qreal ratio) {
    return LedStamps(pixelRect(ledBox(0)).size(), ratio);
}

LedStamps LedStamps::forCircle(int diameter) {
    return LedStamps(QSize(diameter, diameter), 1);
}

LedStamps::LedStamps(QSize logicalBox, qreal ratio)
    : box_(logicalBox), ratio_(ratio), size_(logicalBox * ratio) {}

const QImage &LedStamps::stamp(std::uint8_t red) {
    QImage &image = stamps_[red];
    if (!image.isNull())
        return image;
    // Pre-rendered: copying pixels is many times cheaper than an antialiased circle per LED,
    // and the LED stays crisp on high-density screens.
    image = QImage(size_, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio_);
    image.fill(toColor(kBackgroundColour));
    QPainter painter(&image);
    paintFigure(painter, QRect(QPoint(0, 0), box_), kLedFigure, Rgb{red, 0, 0});
    painter.end();
    image.setDevicePixelRatio(1);
    return image;
}
