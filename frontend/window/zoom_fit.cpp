// SPDX-License-Identifier: MIT
// Fitting the zoomed window to the screen.
#include "frontend/window/zoom_fit.h"

#include <algorithm>

// Works out zooms and window places from sizes alone, without touching a window.
int largestFittingZoom(const QSize &panelAt1x, const QSize &around, const QSize &available) {
    for (int zoom = kMaxZoom; zoom > 1; --zoom) {
        const QSize window = panelAt1x * zoom + around;
        if (window.width() <= available.width() && window.height() <= available.height())
            return zoom;
    }
    return 1;
}

std::optional<QPoint> keptOnScreen(const QRect &frame, const QRect &area) {
    if (area.contains(frame) || frame.width() > area.width() || frame.height() > area.height())
        return std::nullopt;
    // QRect's right() is left + width - 1, hence the + 1: in an area from 0 to 999, a frame 300
    // wide at 800 moves to 700. Larger frames returned above, so the bounds stay ordered.
    return QPoint(std::clamp(frame.left(), area.left(), area.right() + 1 - frame.width()),
                  std::clamp(frame.top(), area.top(), area.bottom() + 1 - frame.height()));
}

int startZoom(int saved, int largestFitting) {
    if (saved < 1 || saved > kMaxZoom)
        return 1;
    return std::min(saved, std::max(largestFitting, 1));
}
