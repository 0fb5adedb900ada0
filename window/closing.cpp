// SPDX-License-Identifier: MIT
// The run's end, in its order.
#include "window/closing.h"

#include "gamepad/game_pad_poller.h"
#include "reload/game_file_watcher.h"
#include "session/run_session.h"

void endRun(RunSession &session, GameFileWatcher &watcher, GamePadPoller *pads) {
    if (pads)
        pads->stop();
    session.end();
    watcher.stop();
}
