// SPDX-License-Identifier: MIT
// Output/GLOWtile and Help/Info, once the library is free.
#include "window/deferred_commands.h"

#include "device/display_output.h"
#include "session/run_session.h"
#include "window/info_box.h"

DeferredCommands::DeferredCommands(RunSession &session, DisplayOutput &deviceOutput)
    : session_(session), deviceOutput_(deviceOutput) {}

// The closure may run after this returns, so it owns toggled; it holds only a bare this, which
// must still exist then.
void DeferredCommands::toggleDeviceOutput(std::function<void()> toggled) {
    session_.whenLibraryFree([this, toggled = std::move(toggled)] {
        // Switched first, so that toggled finds the output's new state.
        deviceOutput_.toggle();
        toggled();
    });
}

void DeferredCommands::showInfo(std::function<void(const QString &)> show) {
    session_.whenLibraryFree([this, show = std::move(show)] {
        // Fetched when the closure runs, not when the user asked.
        const auto buffer = session_.info();
        show(infoText(buffer.data(), buffer.size()));
    });
}
