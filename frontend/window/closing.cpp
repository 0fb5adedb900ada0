// SPDX-License-Identifier: MIT
// The run's end, in its order.
#include "frontend/window/closing.h"

#include "frontend/gamepad/game_pad_poller.h"
#include "frontend/reload/game_file_watcher.h"
#include "frontend/session/run_session.h"

// Ends the run over one or more calls: the first tells the pads and the session, and the watch
// stops only once no call is away. begun is set before either is told, so that a call arriving
// meanwhile does not tell them twice.
bool endRun(RunSession &session, GameFileWatcher &watcher, GamePadPoller *pads, bool &begun) {
    if (!begun) {
        begun = true;
        if (pads)
            pads->stop();
        session.end();
    }
    if (session.awayCall() != AwayCall::None)
        return false;
    watcher.stop();
    return true;
}
