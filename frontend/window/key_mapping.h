// SPDX-License-Identifier: MIT
// The user's keys and pad buttons between the run, the Keys dialog and the saved configuration:
// read once at start, and saved only when the user changes them.
#pragma once

#include "frontend/gamepad/pad_button_map.h"

class GamePads;
class KeysDialogs;
class QWidget;
class RunSession;
class SettingsRecord;

class KeyMapping {
  public:
    // Everything given must outlive this.
    KeyMapping(RunSession &session, KeysDialogs &dialogs, SettingsRecord &settings);

    // The game pads that play by the pad button maps; without them the maps are only edited
    // and kept.
    void setGamePads(GamePads *pads);

    // At start: the saved keys and pad buttons when they are saved and usable. Those that
    // cannot be used are reported once, and the run keeps the defaults; the file is left as it
    // is until the user changes them.
    void useSavedMap(QWidget *parent);
    // Input/Keys: what changed with OK goes to the run and the pads and is saved; OK without a
    // change and Cancel change nothing, the configuration included.
    void edit(QWidget *parent);

    const PadButtonMaps &padMaps() const { return padMaps_; }

  private:
    RunSession &session_;
    KeysDialogs &dialogs_;
    SettingsRecord &settings_;
    GamePads *pads_ = nullptr;
    PadButtonMaps padMaps_ = defaultPadButtonMaps();
};
