// SPDX-License-Identifier: MIT
// The Simulator window: holds all state of the run, wires the menus, the step timer and the
// keyboard to the simulation library and the display device.
#pragma once

#include "device/display_output.h"
#include "loop/picture.h"
#include "simlink/sim_functions.h"
#include "window/panel_widget.h"

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <cstdint>
#include <string>

class DeviceLink;
class InfoBox;
class OpenDialog;
class QAction;
class QMenu;
struct KeyBinding;

class Simulator : public QMainWindow {
  public:
    static const char *const kCaption;

    Simulator(const SimFunctions &sim, DeviceLink &deviceLink, OpenDialog &dialog, InfoBox &infoBox,
              QWidget *parent = nullptr);
    ~Simulator() override;

    // The Load handler: start-up with the command line's argument text.
    void load(const std::string &argumentText);

    // Menu handlers.
    void onMenuFOClick(); // File/Open
    void onMenuFQClick(); // File/Quit
    void onMenuOAClick(); // Output/GLOWtile
    void onMenuHIClick(); // Help/Info

    // The Timer handler of StepTimer: one tick of the step scheduler.
    void onStepTimerTimer();

    // Sends a new picture to the display device, while the output is open.
    void GlowTileOutput(const Picture &pixels);

    // State, for the rest of the program and for tests.
    std::uint32_t simHandle() const { return SimHandle; }
    std::uint8_t keyState() const { return KeyState; }
    std::uint16_t snesKeyState(int pad) const { return pad == 0 ? Snes0KeyState : Snes1KeyState; }
    DeviceHandle outputHandle() const { return output_.handle(); }
    const PanelState &panel() const { return panel_->state(); }
    PanelWidget *panelWidget() const { return panel_; }
    const QTimer &stepTimer() const { return StepTimer; }
    QAction *menuAction(const char *name) const;

  protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

  private:
    void createMenus();
    void UpdatePicture();
    void repaintChangedLeds();
    void applyKey(const KeyBinding &binding, bool down);
    void onUnload();

    const SimFunctions &sim_;
    OpenDialog &Dialog;
    InfoBox &infoBox_;
    DisplayOutput output_; // holds OutputHandle

    std::uint32_t SimHandle = 0;
    std::uint8_t KeyState = 0;
    std::uint16_t Snes0KeyState = 0;
    std::uint16_t Snes1KeyState = 0;

    PanelWidget *panel_;
    QTimer StepTimer;
    QAction *MenuFO = nullptr;
    QAction *MenuFQ = nullptr;
    QAction *MenuOA = nullptr;
    QAction *MenuHI = nullptr;

    // LED colours as last painted, to repaint only the LEDs that changed during a tick.
    std::array<std::uint8_t, kLedCount> paintedLedRed_{};
    bool unloaded_ = false;
};
