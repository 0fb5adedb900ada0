// SPDX-License-Identifier: MIT
// The order of the run's end when the window closes (Quit or the close box): the pads stop
// first, so that the releases of the buttons they hold reach the library while the simulation
// still runs; then the session ends, closing its outputs (the device, a recording) before the
// simulation; the file watch last, since nothing is reloaded any more.
#pragma once

class GameFileWatcher;
class GamePadPoller;
class RunSession;

// pads: none without pads.
void endRun(RunSession &session, GameFileWatcher &watcher, GamePadPoller *pads);
