// SPDX-License-Identifier: MIT
// The window's zoom.
#include "frontend/window/zoom_control.h"

#include "frontend/settings/settings_record.h"
#include "frontend/window/panel_widget.h"
#include "frontend/window/zoom_fit.h"

#include <QAction>
#include <QActionGroup>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>

// Keeps the panel's zoom, the checked menu item and the window's place in step. The panel holds
// the current zoom, and the item at index i stands for zoom i + 1. takeItems() must run before
// anything that sets the zoom or fits the offer, since the items are null until then. Only a click
// on an item saves the zoom.
ZoomControl::ZoomControl(QMainWindow &window, PanelWidget &panel, SettingsRecord &settings)
    : window_(window), panel_(panel), settings_(settings) {}

void ZoomControl::takeItems(QAction *const (&items)[kZooms]) {
    auto *group = new QActionGroup(&window_);
    for (int i = 0; i < kZooms; ++i) {
        const int zoom = i + 1;
        items_[i] = items[i];
        items_[i]->setChecked(zoom == panel_.zoom());
        group->addAction(items_[i]);
        // setChecked() does not emit triggered, so the check mark set in setZoom() neither comes
        // back here nor saves anything.
        QObject::connect(items_[i], &QAction::triggered, &window_, [this, zoom] {
            setZoom(zoom);
            settings_.saveZoom(zoom);
        });
    }
}

void ZoomControl::setZoom(int zoom) {
    panel_.setZoom(zoom);
    // The index comes from the zoom the panel reports, which must lie in 1 to kZooms.
    items_[panel_.zoom() - 1]->setChecked(true);
    // A window grown past the screen's edge comes back onto the screen, where it fits.
    if (!window_.isVisible() || !window_.screen())
        return;
    // Without this the frame measured next could still have the size of the old zoom.
    window_.layout()->activate();
    if (const std::optional<QPoint> place =
            keptOnScreen(window_.frameGeometry(), window_.screen()->availableGeometry()))
        window_.move(*place);
}

int ZoomControl::largestFitting() const {
    // With neither an area nor a screen the size is invalid, nothing fits and the result is 1.
    const QSize available = screenArea_        ? screenArea_()
                            : window_.screen() ? window_.screen()->availableGeometry().size()
                                               : QSize();
    const QSize panel = PanelWidget::pixelRect(kClientArea).size();
    // The menu bar and the window's frame keep their size at every zoom.
    const QSize frame = window_.frameGeometry().size() - window_.geometry().size();
    const QSize around = frame + QSize(0, window_.menuBar()->sizeHint().height());
    return ::largestFittingZoom(panel, around, available);
}

void ZoomControl::fitToScreen() {
    const int largest = largestFitting();
    // Starts at index 1, so 1x stays on offer even where it does not fit.
    for (int i = 1; i < kZooms; ++i)
        items_[i]->setEnabled(i + 1 <= largest);
}

void ZoomControl::windowShown() {
    fitToScreen();
    if (panel_.zoom() > largestFitting())
        setZoom(largestFitting());
    QWindow *handle = window_.windowHandle();
    // The flag keeps a second showing from connecting again. A new screen changes the offer, not
    // the current zoom.
    if (handle && !watchingScreen_) {
        QObject::connect(handle, &QWindow::screenChanged, &window_, [this] { fitToScreen(); });
        watchingScreen_ = true;
    }
}

void ZoomControl::setScreenArea(std::function<QSize()> area) {
    screenArea_ = std::move(area);
    fitToScreen();
}
