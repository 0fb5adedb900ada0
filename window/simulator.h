// SPDX-License-Identifier: MIT
// The Simulator window: a view of one run. It shows the session's LEDs, held inputs and key
// captions, and hands its key events, menu commands and closing to the session; the run itself
// lives in the session.
#pragma once

#include "session/session_observer.h"
#include "window/panel_widget.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QRegion>
#include <QTimer>

#include <string>

class DisplayOutput;
class GamePadPoller;
class InfoBox;
class KeyMapping;
class OpenDialog;
class QAction;
class QMenu;
class RunSession;

class Simulator : public QMainWindow, private SessionObserver {
  public:
    static const char *const kCaption;

    // Everything given must outlive the window. The window listens to the session until it is
    // destroyed.
    Simulator(RunSession &session, DisplayOutput &deviceOutput, OpenDialog &dialog,
              InfoBox &infoBox, QWidget *parent = nullptr);
    ~Simulator() override;

    // The Load handler: start-up with the command line's argument text.
    void load(const std::string &argumentText);

    // The menus' Click handlers.
    void onMenuFOClick(); // File/Open
    void onMenuFQClick(); // File/Quit
    void onMenuOAClick(); // Output/GLOWtile
    void onMenuIKClick(); // Input/Keys
    void onMenuHIClick(); // Help/Info

    // What Input/Keys works with; without one the item does nothing. Must outlive the window.
    void setKeyMapping(KeyMapping *keyMapping) { keyMapping_ = keyMapping; }

    // The game pads play through this window's run: their buttons reach the session as the
    // pads' own input sources. load() starts the poller, closing stops it (its releases go to
    // the library before the simulation ends). Without SDL the poller does not start and the
    // window runs without pads. Must outlive the window or be set back to nullptr.
    void setGamePads(GamePadPoller *poller);

    // What is on screen, for tests and tools.
    const PanelState &panel() const { return panel_->state(); }
    PanelWidget *panelWidget() const { return panel_; }
    // A menu item by its name ("MenuFO", "MenuFQ", "MenuOA", "MenuOS", "MenuIK", "MenuHI").
    QAction *menuAction(const char *name) const;

  protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;

  private:
    void createMenus();
    void showKeyCaptions();
    void releaseKeyboard();
    void paintChangedLeds();
    int refreshPeriodMs() const;
    void showOutputState();
    void tellGameStopped();

    // SessionObserver
    void inputChanged(DeviceInput input) override;
    void tickEnded() override;
    void keyMapChanged() override;
    void gameStopped() override;

    RunSession &session_;
    DisplayOutput &deviceOutput_;
    OpenDialog &dialog_;
    InfoBox &infoBox_;
    KeyMapping *keyMapping_ = nullptr;
    GamePadPoller *gamePads_ = nullptr;

    PanelWidget *panel_;
    QMenu *menuF_ = nullptr;
    QAction *menuFO_ = nullptr;
    QAction *menuFQ_ = nullptr;
    QMenu *menuO_ = nullptr;
    QAction *menuOA_ = nullptr;
    QAction *menuOS_ = nullptr; // the output's state in words, never clickable
    QMenu *menuI_ = nullptr;
    QAction *menuIK_ = nullptr;
    QMenu *menuH_ = nullptr;
    QAction *menuHI_ = nullptr;

    // LEDs changed since they were last painted, and when that was. A few changed LEDs are
    // repainted one by one; beyond that one rectangle around all of them is cheaper than a
    // region of hundreds of small rectangles.
    static constexpr int kSeparateRects = 16;
    static constexpr qint64 kLongAgo = 1 << 30;
    QRegion changedLeds_;
    QRect changedAround_;
    int changedCount_ = 0;
    QElapsedTimer lastPaint_;
    QTimer paintTimer_;
};
