// SPDX-License-Identifier: MIT
// Painting of the client area.
#include "frontend/window/panel_widget.h"

#include "frontend/panel/figure_painting.h"
#include "frontend/panel/layout.h"
#include "frontend/panel/led_places.h"

#include <QFontMetrics>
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
    // Windows' own MS Sans Serif is a bitmap font, which Qt does not draw with; its TrueType
    // successor comes next, then Tahoma (which Wine has). Linux has none of them and takes the
    // style hint's sans-serif face, where Windows' fallback would be a serif one under Wine.
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                   QStringLiteral("Tahoma")});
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
    return ::pixelRect(box);
}

void PanelWidget::setZoom(int zoom) {
    zoom_ = std::clamp(zoom, 1, 4);
    setFixedSize(pixelRect(kClientArea).size() * zoom_);
    update();
}

QRegion PanelWidget::toWidget(const QRegion &layoutPixels) const {
    return QTransform::fromScale(zoom_, zoom_).map(layoutPixels);
}

void PanelWidget::showPicture(const Picture &picture, std::chrono::milliseconds) {
    // Every picture of a tick lands here; only the last one's colours are painted, so the
    // changed LEDs are found once, when they are.
    state_.ledRed = ledColours(picture);
}

void PanelWidget::paintChangedLeds() {
    QRegion separate;
    QRect around;
    int count = 0;
    for (int i = 0; i < kLedCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (state_.ledRed[k] == paintedRed_[k])
            continue;
        const QRect rect = pixelRect(ledBox(i));
        around = around.united(rect);
        if (++count <= kSeparateRects)
            separate += rect;
    }
    paintedRed_ = state_.ledRed;
    if (count > 0)
        repaint(toWidget(count <= kSeparateRects ? separate : QRegion(around)));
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
    // The parts of the client area that no element covers show the window's background; the
    // panel's own black covers all of its box.
    for (const QRect &rect : QRegion(dirty).subtracted(pixelRect(kBackground)))
        painter.fillRect(rect, palette().window());
    forEachElementBackToFront([&](ElementRef ref) { paintElement(painter, ref, dirty); });
}

void PanelWidget::paintElement(QPainter &painter, ElementRef ref, const QRect &dirty) {
    // The LEDs lie in the background's box, on it and on nothing else, and come right after it
    // in the stacking order: the layer paints them with it.
    if (ref.element == Element::Led)
        return;
    const QRect rect = pixelRect(elementBox(ref));
    if (!rect.intersects(dirty))
        return;
    const auto k = static_cast<std::size_t>(ref.index);
    switch (ref.element) {
    case Element::Background: {
        syncLedLayer();
        const QRect part = rect.intersected(dirty);
        const qreal ratio = ledLayer_.devicePixelRatio();
        const QRectF source(QPointF(part.topLeft() - rect.topLeft()) * ratio,
                            QSizeF(part.size()) * ratio);
        painter.drawImage(QRectF(part), ledLayer_, source);
        break;
    }
    case Element::Led:
        break;
    case Element::KeyPressed:
        paintLabel(painter, rect, QString::fromLatin1(state_.buttonKeysCaption[k]),
                   LabelFont::ButtonCaption, true, state_.keyPressedBorder[k]);
        break;
    case Element::Label: {
        const LabelSpec &spec = kLabels[k];
        paintLabel(painter, rect, labelCaption(spec.id), spec.font, false, false);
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
    QFont shown = labelFont(font, this->font());
    // A button's key with a longer name than a digit gets smaller letters to fit its box.
    while (centred && shown.pixelSize() > 8 &&
           QFontMetrics(shown).horizontalAdvance(text) > rect.width() - 2)
        shown.setPixelSize(shown.pixelSize() - 1);
    painter.setFont(shown);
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

QString PanelWidget::labelCaption(LabelId id) const {
    switch (id) {
    case LabelId::Snes0Keys:
        return QString::fromLatin1(state_.padKeysCaption[0]);
    case LabelId::Snes1Keys:
        return QString::fromLatin1(state_.padKeysCaption[1]);
    default:
        return QString::fromLatin1(kLabels[static_cast<std::size_t>(id)].caption);
    }
}

void PanelWidget::syncLedLayer() {
    const qreal ratio = devicePixelRatioF() * zoom_;
    if (ratio != layerRatio_)
        rebuildLedLayer(ratio);
    auto *layer = static_cast<QRgb *>(nullptr); // detaches only when something is drawn
    const auto layerLine = static_cast<std::size_t>(ledLayer_.bytesPerLine()) / sizeof(QRgb);
    for (std::size_t k = 0; k < layerRed_.size(); ++k) {
        const std::uint8_t red = state_.ledRed[k];
        if (layerRed_[k] == red)
            continue;
        layerRed_[k] = red;
        if (!layer)
            layer = reinterpret_cast<QRgb *>(ledLayer_.bits());
        const QImage &led = ledStamps_.stamp(red);
        const auto ledLine = static_cast<std::size_t>(led.bytesPerLine()) / sizeof(QRgb);
        const QPoint at = layerLedAt_[k];
        QRgb *to = layer + std::size_t(at.y()) * layerLine + std::size_t(at.x());
        const auto *from = reinterpret_cast<const QRgb *>(led.constBits());
        for (const LedSpan &span : ledSpans_) {
            std::copy(from + span.first, from + span.last, to + span.first);
            to += layerLine;
            from += ledLine;
        }
    }
}

void PanelWidget::rebuildLedLayer(qreal ratio) {
    layerRatio_ = ratio;
    ledStamps_ = LedStamps::forPanel(ratio);
    const QRect panel = pixelRect(kBackground);
    ledLayer_ = QImage(panel.size() * ratio, QImage::Format_RGB32);
    ledLayer_.setDevicePixelRatio(ratio);
    ledLayer_.fill(toColor(kBackgroundColour));
    layerRed_.fill(-1);

    // Where the brightest LED leaves the background alone, every LED does: only the pixels
    // between need copying, row by row.
    const QImage &brightest = ledStamps_.stamp(255);
    const int rows = std::min(brightest.height(), ledLayer_.height());
    ledSpans_.assign(std::size_t(rows), LedSpan{});
    const QRgb background = toColor(kBackgroundColour).rgb();
    for (int y = 0; y < rows; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(brightest.constScanLine(y));
        int first = 0;
        int last = brightest.width();
        while (first < last && line[first] == background)
            ++first;
        while (last > first && line[last - 1] == background)
            --last;
        ledSpans_[std::size_t(y)] = {first, last};
    }
    for (int i = 0; i < kLedCount; ++i)
        layerLedAt_[std::size_t(i)] = ledStampAt(i, ratio);
}
