// SPDX-License-Identifier: MIT
// Output/GLOWtile and Help/Info, once the library is free.
#include "frontend/window/deferred_commands.h"

#include "frontend/device/display_output.h"
#include "frontend/session/run_session.h"
#include "frontend/window/info_box.h"

DeferredCommands::DeferredCommands(RunSession &session, DisplayOutput &deviceOutput)
    : session_(session), deviceOutput_(deviceOutput) {}

void DeferredCommands::toggleDeviceOutput(std::function<void()> toggled) {
    session_.whenLibraryFree([this, toggled = std::move(toggled)] {
        deviceOutput_.toggle();
        toggled();
    });
}

void DeferredCommands::showInfo(const QString &documents,
                                std::function<void(const QString &)> show) {
    // The session waits for the library to be free, and asks a hosted one on its worker.
    session_.askInfo([documents, show = std::move(show)](const RunSession::InfoText &text) {
        show(infoText(text.data(), text.size(), documents));
    });
}
