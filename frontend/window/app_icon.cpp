// SPDX-License-Identifier: MIT
// The program's icon.
#include "frontend/window/app_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QtMath>

namespace {

// A few solid colours only, so that the icon also reads well in 16-colour form.
const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);

class AppIconEngine : public QIconEngine {
  public:
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override {
        paintAppIcon(*painter, rect);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }
    QIconEngine *clone() const override { return new AppIconEngine; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {QSize(16, 16), QSize(32, 32), QSize(64, 64), QSize(256, 256)};
    }
};

} // namespace

void paintAppIcon(QPainter &painter, const QRectF &rect) {
    const qreal side = std::min(rect.width(), rect.height());
    const QPointF centre = rect.center();
    const qreal unit = side / 32.0; // designed on a 32 x 32 grid
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, side > 32);

    // Eight rays between the ring and the edge.
    QPen rayPen(kRed, std::max(1.0, 2.0 * unit), Qt::SolidLine, Qt::FlatCap);
    painter.setPen(rayPen);
    for (int i = 0; i < 8; ++i) {
        const qreal angle = i * M_PI / 4;
        const QPointF direction(std::cos(angle), std::sin(angle));
        painter.drawLine(centre + direction * 11.5 * unit, centre + direction * 15.5 * unit);
    }

    // The white ring with its thin black outline, then the red disc.
    painter.setPen(QPen(kBlack, std::max(1.0, unit)));
    painter.setBrush(kWhite);
    painter.drawEllipse(centre, 9.5 * unit, 9.5 * unit);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kRed);
    painter.drawEllipse(centre, 6.5 * unit, 6.5 * unit);
    painter.restore();
}

QIcon appIcon() {
    return QIcon(new AppIconEngine);
}
