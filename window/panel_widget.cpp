// SPDX-License-Identifier: MIT
// Painting of the client area.
#include "window/panel_widget.h"

#include "window/figure_painting.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

QFont labelFont(LabelFont font, const QFont &windowDefault) {
    if (font == LabelFont::WindowDefault)
        return windowDefault;
    // Sizes in pixels at 96 dots per inch (8.25 pt = 11 px, 12 pt = 16 px), because every box
    // is in logical pixels too; a point size would drift from the layout on other screens.
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(font == LabelFont::Heading ? 11 : 16);
    f.setWeight(QFont::Bold);
    return f;
}

// A one-pixel frame just inside rect, drawn on whole device pixels. At a fractional scale
// factor the rect's edges, and the widget's own place in the window, fall between device
// pixels; a line drawn there in logical units may be rounded out of the clip, and an edge
// vanishes. Rounding the rect inwards in device pixels keeps all four edges inside it.
void paintFrame(QPainter &painter, const QRect &rect, const QColor &colour) {
    const QTransform toDevice = painter.deviceTransform();
    const QRectF device = toDevice.mapRect(QRectF(rect));
    const int left = static_cast<int>(std::ceil(device.left()));
    const int top = static_cast<int>(std::ceil(device.top()));
    const int right = static_cast<int>(std::floor(device.right()));
    const int bottom = static_cast<int>(std::floor(device.bottom()));
    const int lineX = std::max(1, static_cast<int>(toDevice.m11()));
    const int lineY = std::max(1, static_cast<int>(toDevice.m22()));
    if (right - left < 2 * lineX || bottom - top < 2 * lineY)
        return;
    painter.save();
    // From here on, one unit is one device pixel.
    painter.setWorldTransform(toDevice.inverted() * painter.worldTransform());
    painter.fillRect(QRect(left, top, right - left, lineY), colour);
    painter.fillRect(QRect(left, bottom - lineY, right - left, lineY), colour);
    painter.fillRect(QRect(left, top, lineX, bottom - top), colour);
    painter.fillRect(QRect(right - lineX, top, lineX, bottom - top), colour);
    painter.restore();
}

} // namespace

PanelWidget::PanelWidget(QWidget *parent) : QWidget(parent) {
    setFixedSize(pixelRect(kClientArea).size());
    setFocusPolicy(Qt::NoFocus);
    // Every pixel is painted by paintEvent, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect PanelWidget::pixelRect(const Box &box) {
    return QRect(box.left / kTwipsPerPixel, box.top / kTwipsPerPixel, box.width / kTwipsPerPixel,
                 box.height / kTwipsPerPixel);
}

void PanelWidget::setZoom(int zoom) {
    zoom_ = std::clamp(zoom, 1, 4);
    setFixedSize(pixelRect(kClientArea).size() * zoom_);
    update();
}

QRegion PanelWidget::toWidget(const QRegion &layoutPixels) const {
    return QTransform::fromScale(zoom_, zoom_).map(layoutPixels);
}

void PanelWidget::updateElement(ElementRef ref) {
    update(toWidget(pixelRect(elementBox(ref))));
}

void PanelWidget::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    painter.scale(zoom_, zoom_);
    // The layout's pixels that hold any of the widget's pixels to be painted.
    const QRect widgetDirty = event->rect();
    const QRect dirty(QPoint(widgetDirty.left() / zoom_, widgetDirty.top() / zoom_),
                      QPoint(widgetDirty.right() / zoom_, widgetDirty.bottom() / zoom_));
    // The parts of the client area that no element covers show the window's background.
    painter.fillRect(dirty, palette().window());
    forEachElementBackToFront([&](ElementRef ref) { paintElement(painter, ref, dirty); });
}

void PanelWidget::paintElement(QPainter &painter, ElementRef ref, const QRect &dirty) {
    const QRect rect = pixelRect(elementBox(ref));
    if (!rect.intersects(dirty))
        return;
    const auto k = static_cast<std::size_t>(ref.index);
    switch (ref.element) {
    case Element::Background:
        painter.fillRect(rect, toColor(kBackgroundColour));
        break;
    case Element::Led:
        painter.drawPixmap(rect.topLeft(), ledPixmap(state_.ledRed[k]));
        break;
    case Element::KeyPressed:
        paintLabel(painter, rect, QString::number(ref.index + 1), LabelFont::ButtonCaption, true,
                   state_.keyPressedBorder[k]);
        break;
    case Element::Label: {
        const LabelSpec &spec = kLabels[k];
        paintLabel(painter, rect, QString::fromLatin1(spec.caption), spec.font, false, false);
        break;
    }
    case Element::Snes0Key:
    case Element::Snes1Key: {
        const PadShape &shape = padShape(ref.index);
        paintFigure(painter, rect, shape.figure, shape.keyColour);
        break;
    }
    case Element::Snes0KeyPressed:
    case Element::Snes1KeyPressed: {
        const int pad = ref.element == Element::Snes0KeyPressed ? 0 : 1;
        if (!state_.indicatorShown[static_cast<std::size_t>(pad)][k])
            break;
        const PadShape &shape = padShape(ref.index);
        paintFigure(painter, rect, shape.figure, shape.indicatorColour);
        break;
    }
    }
}

void PanelWidget::paintLabel(QPainter &painter, const QRect &rect, const QString &text,
                             LabelFont font, bool centred, bool border) {
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.fillRect(rect, palette().window());
    painter.setFont(labelFont(font, this->font()));
    painter.setPen(palette().windowText().color());
    const int align = (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop;
    if (border) {
        paintFrame(painter, rect, palette().windowText().color());
        painter.drawText(rect.adjusted(1, 1, -1, -1), align | Qt::TextWordWrap, text);
    } else {
        painter.drawText(rect, align | Qt::TextWordWrap, text);
    }
    painter.restore();
}

const QPixmap &PanelWidget::ledPixmap(std::uint8_t red) {
    const qreal ratio = devicePixelRatioF() * zoom_;
    if (ratio != ledPixmapRatio_) {
        ledPixmaps_.fill(QPixmap());
        ledPixmapRatio_ = ratio;
    }
    QPixmap &pixmap = ledPixmaps_[red];
    if (pixmap.isNull()) {
        // Pre-rendered at the screen's pixel ratio: blitting is several times cheaper than an
        // antialiased ellipse per LED, and the LED stays crisp on high-density screens.
        pixmap = QPixmap::fromImage(ledImage(pixelRect(ledBox(0)).size(), red, ratio));
    }
    return pixmap;
}
