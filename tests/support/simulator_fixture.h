// SPDX-License-Identifier: MIT
// A Simulator window over a run session, wired to fakes, shared by the window's tests.
#pragma once

#include "tests/support/fake_sim_library.h"
#include "tests/support/fakes.h"
#include "tests/support/windowed_run.h"

#include <QStringList>

struct SimulatorFixture {
    FakeSimLibrary fakeSim;
    SimFunctions table = FakeSimLibrary::table();
    FakeDeviceLink device{&fakeSim.calls};
    FakeOpenDialog dialog;
    FakeInfoBox infoBox;
    // With the platform's timer: the window's tests run with the event loop as the program does.
    WindowedRun run{table, device, dialog, infoBox};
    RunSession &session = run.session;
    DisplayOutput &deviceOutput = run.deviceOutput;
    StepTimer &stepTimer = *run.stepTimer;
    std::unique_ptr<Simulator> &window = run.window;

    // Starts the window with a game path on the command line, and forgets the calls so far.
    Simulator &started(const std::string &argumentText = "game.gtbin") {
        window->load(argumentText);
        fakeSim.calls.clear();
        return *window;
    }
};

// A call log as Qt Test prints it when a comparison fails.
inline QStringList toList(const std::vector<std::string> &calls) {
    QStringList list;
    for (const auto &c : calls)
        list << QString::fromStdString(c);
    return list;
}

inline Picture pictureOf(std::uint8_t value) {
    Picture p;
    p.fill(value);
    return p;
}
