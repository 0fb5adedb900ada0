// SPDX-License-Identifier: MIT
// The stop signals on Windows: a GUI program has no terminal to lose, and Windows ends it by
// closing its window, which is Quit already.
#include "app/stop_signals.h"

StopSignals::StopSignals() = default;
StopSignals::~StopSignals() = default;

bool StopSignals::caught() {
    return false;
}

int StopSignals::caughtSignal() {
    return 0;
}

void StopSignals::whenCaught(QObject *, std::function<void()>) {}
