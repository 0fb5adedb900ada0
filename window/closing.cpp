// SPDX-License-Identifier: MIT
// The run's end, in its order.
#include "window/closing.h"

#include "gamepad/game_pad_poller.h"
#include "reload/game_file_watcher.h"
#include "session/run_session.h"

// False means a call is still away: call again with the same flag, which keeps the pads and the
// session from being ended twice.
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
