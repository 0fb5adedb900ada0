// SPDX-License-Identifier: MIT
// Which zoom factors give a window that fits the screen, and which one a start uses.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

inline constexpr int kMaxZoom = 4;

// The largest zoom, from 1 to kMaxZoom, at which a panel of panelAt1x pixels times the zoom,
// with `around` added (the menu bar and the window's frame, which do not grow), fits into
// `available`, the screen's area for windows. 1 when not even 1 fits: the window can have no
// smaller size.
int largestFittingZoom(const QSize &panelAt1x, const QSize &around, const QSize &available);

// The zoom to start with: the one saved when it still fits, else the largest that does; 1 when
// none was saved (or what was saved is no zoom at all).
int startZoom(int saved, int largestFitting);

// Where a window's frame that has grown past the edge of the screen's area moves to, so that
// it lies inside again; nothing when it lies inside, or is larger than the area anyway.
std::optional<QPoint> keptOnScreen(const QRect &frame, const QRect &area);
