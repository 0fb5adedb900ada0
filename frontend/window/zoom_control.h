// SPDX-License-Identifier: MIT
// View/Zoom: the zoom the panel is drawn at, its four items, which of them fit the screen's area
// for windows, and the window kept on screen when it grows.
#pragma once

#include <QSize>

#include <functional>

class QAction;
class QMainWindow;
class PanelWidget;
class SettingsRecord;

class ZoomControl {
  public:
    static constexpr int kZooms = 4;

    // Everything given must outlive this.
    ZoomControl(QMainWindow &window, PanelWidget &panel, SettingsRecord &settings);

    // The items for 1x to 4x, once the menus are made: a click zooms, and the user's choice is
    // what the next start tries first.
    void takeItems(QAction *const (&items)[kZooms]);

    void setZoom(int zoom);
    // The largest zoom whose window fits the screen's area for windows.
    int largestFitting() const;
    // Offers only the zooms that fit.
    void fitToScreen();
    // Once the window is on screen and its frame is known: a window that does not fit after all
    // takes the largest zoom that does, and a move to another screen fits the offer to it.
    void windowShown();
    // The screen's area for windows; the default asks the window's screen.
    void setScreenArea(std::function<QSize()> area);

  private:
    QMainWindow &window_;
    PanelWidget &panel_;
    SettingsRecord &settings_;
    QAction *items_[kZooms] = {};
    std::function<QSize()> screenArea_;
    bool watchingScreen_ = false;
};
