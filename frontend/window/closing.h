// SPDX-License-Identifier: MIT
// The order of the run's end when the window closes (Quit or the close box): the pads stop
// first, so that the releases of the buttons they hold reach the library while the simulation
// still runs; then the session ends, closing its outputs (the device, a recording) before the
// simulation; the file watch last, since nothing is reloaded any more.
#pragma once

class GameFileWatcher;
class GamePadPoller;
class RunSession;

// True once the run has ended; false while a hosted Exit is still away on the worker, when the
// caller keeps the window up and calls again once the game has ended. begun keeps, between
// those calls, that the pads and the session were already told. pads: none without pads.
bool endRun(RunSession &session, GameFileWatcher &watcher, GamePadPoller *pads, bool &begun);
