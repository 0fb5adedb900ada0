// SPDX-License-Identifier: MIT
// The program put together over fakes, shared by the window's tests.
#pragma once

#include "app/program.h"
#include "tests/support/fake_sim_library.h"
#include "tests/support/fakes.h"

#include <QStringList>

#include <memory>

struct SimulatorFixture {
    FakeSimLibrary fakeSim;
    FakeDeviceLink device{&fakeSim.calls};
    FakeOpenDialog dialog;
    FakeInfoBox infoBox;
    // With the platform's timer: the window's tests run with the event loop as the program does.
    // parts: what a test brings beyond the fixture's library, device link and dialogs.
    std::unique_ptr<Program> program;
    RunSession &session;
    DisplayOutput &deviceOutput;
    StepTimer &stepTimer;
    Simulator *window;

    explicit SimulatorFixture(ProgramParts parts = {})
        : program(assembled(parts)), session(program->session()),
          deviceOutput(program->deviceOutput()), stepTimer(program->stepTimer()),
          window(&program->window()) {
        // Every library call first lets the device's worker finish what came before it, so
        // that the shared log shows the device's calls where the program made them.
        fakeSim.beforeEachCall = [this] { deviceOutput.waitUntilIdle(); };
    }
    ~SimulatorFixture() { fakeSim.beforeEachCall = {}; }
    SimulatorFixture(const SimulatorFixture &) = delete;
    SimulatorFixture &operator=(const SimulatorFixture &) = delete;

    // Starts the window with a game path on the command line, and forgets the calls so far.
    Simulator &started(const std::string &argumentText = "game.gtbin") {
        program->start(argumentText);
        fakeSim.calls.clear();
        return *window;
    }

  private:
    std::unique_ptr<Program> assembled(ProgramParts parts) {
        parts.deviceLink = &device;
        parts.openDialog = &dialog;
        parts.infoBox = &infoBox;
        return std::make_unique<Program>(fakeSim, parts);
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
