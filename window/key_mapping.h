// SPDX-License-Identifier: MIT
// The user's key map between the run, the Keys dialog and the saved configuration: read once at
// start, and saved only when the user changes it.
#pragma once

class KeyMapSettings;
class KeysDialogs;
class QWidget;
class RunSession;

class KeyMapping {
  public:
    // Everything given must outlive this.
    KeyMapping(RunSession &session, KeysDialogs &dialogs, KeyMapSettings &settings);

    // At start: the saved map when one is saved and usable. One that cannot be used is reported
    // once, and the run keeps the default keys; the file is left as it is until the user
    // changes the keys.
    void useSavedMap(QWidget *parent);
    // Input/Keys: a map changed with OK goes to the run and is saved; OK without a change and
    // Cancel change nothing, the configuration included.
    void edit(QWidget *parent);

  private:
    RunSession &session_;
    KeysDialogs &dialogs_;
    KeyMapSettings &settings_;
};
