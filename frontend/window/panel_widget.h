// SPDX-License-Identifier: MIT
// The client area: paints the layout's elements from the panel state in their stacking order.
// It decides nothing. It is fed new pictures as every other picture output is, and keeps their
// colours, the one copy they are painted from; the window changes the rest of the state and says
// when changed parts are repainted.
#pragma once

#include "frontend/panel/led_stamps.h"
#include "frontend/panel/panel_state.h"
#include "frontend/picture/picture_output.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <array>
#include <vector>

class PanelWidget : public QWidget, public PictureOutput {
  public:
    explicit PanelWidget(QWidget *parent = nullptr);

    const PanelState &state() const { return state_; }
    PanelState &state() { return state_; }

    // Schedules a repaint of one element's box (or all LEDs whose colour changed).
    void updateElement(ElementRef ref);

    static QRect pixelRect(const Box &box);

    // The LEDs take the picture's colours; those that changed wait for paintChangedLeds().
    void showPicture(const Picture &picture, std::chrono::milliseconds gameTime) override;
    void close() override {}
    // Whether any LED's colour differs from the one last painted.
    bool ledsChanged() const { return state_.ledRed != paintedRed_; }
    // Repaints the LEDs whose colour changed since they were last painted, at once.
    void paintChangedLeds();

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
    QString labelCaption(LabelId id) const;
    void syncLedLayer();
    void rebuildLedLayer(qreal ratio);

    PanelState state_;
    // The colours last painted on screen. A few changed LEDs are repainted one by one; beyond
    // that one rectangle around all of them is cheaper than a region of hundreds of small
    // rectangles.
    static constexpr int kSeparateRects = 16;
    LedColours paintedRed_ = kDarkLeds;
    // The black background with every LED on it, in device pixels: painting the panel is one
    // copy of this, and a changed LED costs a copy of its own few pixels.
    QImage ledLayer_;
    // The red each LED has in the layer; -1 before it was drawn there.
    std::array<std::int16_t, kLedCount> layerRed_{};
    // Each LED's top-left corner in the layer.
    std::array<QPoint, kLedCount> layerLedAt_{};
    // Per row of an LED's pixels, the columns [first, last) that are not the background.
    struct LedSpan {
        int first = 0;
        int last = 0;
    };
    std::vector<LedSpan> ledSpans_;
    LedStamps ledStamps_ = LedStamps::forPanel(1);
    qreal layerRatio_ = 0;
    int zoom_ = 1;
};
