// SPDX-License-Identifier: MIT
// A run session with the device output and a Simulator window over it, wired as the program
// wires them, for tests and benchmarks that bring their own library, device link and dialogs.
#pragma once

#include "device/display_output.h"
#include "session/platform_step_timer.h"
#include "session/run_session.h"
#include "window/simulator.h"

#include <QTemporaryDir>

#include <memory>

struct WindowedRun {
    // Pictures and recordings go to a folder of the test's own, never to the user's.
    QTemporaryDir pictures;
    DisplayOutput deviceOutput;
    std::unique_ptr<StepTimer> stepTimer = makePlatformStepTimer();
    RunSession session;
    std::unique_ptr<Simulator> window;

    WindowedRun(const SimFunctions &sim, DeviceLink &deviceLink, OpenDialog &dialog,
                InfoBox &infoBox)
        : deviceOutput(deviceLink), session(sim, *stepTimer) {
        session.addOutput(deviceOutput);
        window = std::make_unique<Simulator>(session, deviceOutput, dialog, infoBox);
        window->setCapturePlaces({pictures.path(), pictures.path(), nullptr});
    }
};
