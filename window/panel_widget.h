// SPDX-License-Identifier: MIT
// The client area: paints the layout's elements from the panel state in their stacking order.
// It decides nothing; the window changes the state and says which parts need repainting.
#pragma once

#include "window/panel_state.h"

#include <QPixmap>
#include <QWidget>

#include <array>

class PanelWidget : public QWidget {
  public:
    explicit PanelWidget(QWidget *parent = nullptr);

    const PanelState &state() const { return state_; }
    PanelState &state() { return state_; }

    // Schedules a repaint of one element's box (or all LEDs whose colour changed).
    void updateElement(ElementRef ref);

    static QRect pixelRect(const Box &box);

    // Draws everything this many times larger (1 to 4), the window growing with it; every
    // figure is painted at the larger size, so it stays crisp. Boxes and pixelRect() stay in the
    // layout's pixels: toWidget() turns them into this widget's pixels for update and repaint.
    void setZoom(int zoom);
    int zoom() const { return zoom_; }
    QRegion toWidget(const QRegion &layoutPixels) const;

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    void paintElement(QPainter &painter, ElementRef ref, const QRect &dirty);
    void paintLabel(QPainter &painter, const QRect &rect, const QString &text, LabelFont font,
                    bool centred, bool border);
    const QPixmap &ledPixmap(std::uint8_t red);

    PanelState state_;
    std::array<QPixmap, 256> ledPixmaps_;
    qreal ledPixmapRatio_ = 0;
    int zoom_ = 1;
};
