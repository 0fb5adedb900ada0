// SPDX-License-Identifier: MIT
// The full-size LED view: its geometry and painting.
#include "frontend/window/led_view.h"

#include "frontend/panel/figure_painting.h"
#include "frontend/panel/layout.h"
#include "frontend/panel/led_places.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <numeric>

namespace {

// The panel's numbers, all in twips, taken from the window's layout.
constexpr int kPitchX = ledBox(1).left - ledBox(0).left;
constexpr int kPitchY = ledBox(kPanelColumns).top - ledBox(0).top;
constexpr int kDiameter = std::min(ledBox(0).width, ledBox(0).height);
constexpr int kMargin = ledBox(0).left - kBackground.left;
constexpr int kUnit = std::gcd(std::gcd(kPitchX, kPitchY), kMargin);
// The LED circles and the margin around them.
constexpr int kWidth = (kPanelColumns - 1) * kPitchX + kDiameter + 2 * kMargin;
constexpr int kHeight = (kPanelRows - 1) * kPitchY + kDiameter + 2 * kMargin;
static_assert(kPitchX % kUnit == 0 && kPitchY % kUnit == 0);

} // namespace

LedViewGeometry LedViewGeometry::fit(QSize devicePixels) {
    LedViewGeometry g;
    g.unit = std::max(1, std::min(devicePixels.width() * kUnit / kWidth,
                                  devicePixels.height() * kUnit / kHeight));
    g.pitchX = kPitchX / kUnit * g.unit;
    g.pitchY = kPitchY / kUnit * g.unit;
    g.diameter = std::max(1, (kDiameter * g.unit + kUnit / 2) / kUnit);
    const QSize circles((kPanelColumns - 1) * g.pitchX + g.diameter,
                        (kPanelRows - 1) * g.pitchY + g.diameter);
    g.origin = QPoint((devicePixels.width() - circles.width()) / 2,
                      (devicePixels.height() - circles.height()) / 2);
    return g;
}

QRect LedViewGeometry::circle(int i) const {
    // The panel's own placement at the view's scale, where every corner falls on a whole device
    // pixel, moved so that Led(0) lies at the origin.
    const qreal ratio = qreal(unit * kTwipsPerPixel) / kUnit;
    return QRect(origin + ledStampAt(i, ratio) - ledStampAt(0, ratio), QSize(diameter, diameter));
}

LedView::LedView(const PanelState &state, QWidget *parent) : QWidget(parent), state_(state) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LedView::showFullScreenOn(QScreen *screen) {
    // Without a window manager (a kiosk, a bare X server) nobody acts on the request for the
    // full-screen state, and the view would keep its first size in a corner of the screen.
    setScreen(screen);
    setGeometry(screen->geometry());
    showFullScreen();
}

void LedView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), toColor(kBackgroundColour));
    const qreal ratio = devicePixelRatioF();
    const LedViewGeometry g = LedViewGeometry::fit(size() * ratio);
    if (ledStamps_.size().width() != g.diameter)
        ledStamps_ = LedStamps::forCircle(g.diameter);
    // In device pixels: every LED of a colour has the very same pixels, however large the view.
    const QSizeF logicalSize = QSizeF(ledStamps_.size()) / ratio;
    for (int i = 0; i < kLedCount; ++i) {
        const QPointF at = QPointF(g.circle(i).topLeft()) / ratio;
        painter.drawImage(QRectF(at, logicalSize), ledStamps_.stamp(state_.ledRed[std::size_t(i)]));
    }
}

void LedView::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        if (!event->isAutoRepeat())
            emit leave();
        return;
    }
    if (keyTarget_)
        QCoreApplication::sendEvent(keyTarget_, event);
    else
        event->ignore();
}

void LedView::keyReleaseEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape)
        return;
    if (keyTarget_)
        QCoreApplication::sendEvent(keyTarget_, event);
    else
        event->ignore();
}
