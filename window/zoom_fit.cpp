// SPDX-License-Identifier: MIT
// Fitting the zoomed window to the screen.
#include "window/zoom_fit.h"

#include <algorithm>

// Zooms are tried from kMaxZoom down, so the first that fits in both width and height is the
// largest; 1 is returned untested.
int largestFittingZoom(const QSize &panelAt1x, const QSize &around, const QSize &available) {
    for (int zoom = kMaxZoom; zoom > 1; --zoom) {
        const QSize window = panelAt1x * zoom + around;
        if (window.width() <= available.width() && window.height() <= available.height())
            return zoom;
    }
    return 1;
}

int startZoom(int saved, int largestFitting) {
    if (saved < 1 || saved > kMaxZoom)
        return 1;
    // Saved 4 with 2 fitting gives 2; a largestFitting of 0 still gives 1.
    return std::min(saved, std::max(largestFitting, 1));
}
