// SPDX-License-Identifier: MIT
// A Simulator window wired to fakes, shared by the window's tests.
#pragma once

#include "tests/support/fake_sim_library.h"
#include "tests/support/fakes.h"
#include "window/simulator.h"

#include <memory>

struct SimulatorFixture {
    FakeSimLibrary fakeSim;
    SimFunctions table = FakeSimLibrary::table();
    FakeDeviceLink device{&fakeSim.calls};
    FakeOpenDialog dialog;
    FakeInfoBox infoBox;
    std::unique_ptr<Simulator> window = std::make_unique<Simulator>(table, device, dialog, infoBox);

    // Starts the window with a game path on the command line, and forgets the calls so far.
    Simulator &started(const std::string &argumentText = "game.gtbin") {
        window->load(argumentText);
        fakeSim.calls.clear();
        return *window;
    }
};

inline Picture pictureOf(std::uint8_t value) {
    Picture p;
    p.fill(value);
    return p;
}
