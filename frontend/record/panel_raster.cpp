// SPDX-License-Identifier: MIT
// Rendering the LED panel into an image.
#include "frontend/record/panel_raster.h"

#include "frontend/panel/figure_painting.h"
#include "frontend/panel/led_places.h"

#include <QPainter>

// Draws the panel by filling an image with the background and copying one stamp per LED over it.
// Sizes are the unscaled pixel rectangles times the scale the stamps were made for, so image,
// boxes and stamps agree.
PanelRaster::PanelRaster(int scale)
    : scale_(scale), size_(pixelRect(kBackground).size() * scale),
      stamps_(LedStamps::forPanel(scale)) {}

QRect PanelRaster::ledRect(int i) const {
    return QRect(ledStampAt(i, scale_), pixelRect(ledBox(i)).size() * scale_);
}

const QImage &PanelRaster::ledStamp(std::uint8_t red) {
    return stamps_.stamp(red);
}

QImage PanelRaster::render(const LedColours &colours) {
    QImage image(size_, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels and the stamps cover only the LED boxes, so the fill
    // must come first.
    image.fill(toColor(kBackgroundColour));
    QPainter painter(&image);
    for (int i = 0; i < kLedCount; ++i)
        painter.drawImage(ledRect(i).topLeft(), ledStamp(colours[std::size_t(i)]));
    return image;
}

QImage renderPanel(const LedColours &colours, int scale) {
    return PanelRaster(scale).render(colours);
}
