// SPDX-License-Identifier: MIT
// A fake simulation library behind the real function table: it records every call as a line
// of text and answers from scripted results.
#pragma once

#include "loop/picture.h"
#include "simapi/sim_functions.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

struct FakeSimLibrary {
    // Calls in order, e.g. "Init(game.gtbin)", "Step(7)", "SetSnesKeyState(7,0,32768)".
    std::vector<std::string> calls;
    std::uint32_t nextHandle = 7;
    // Step results, used up front to back; 20 once empty.
    std::deque<std::uint16_t> stepResults;
    // GetPicture results and the pictures they deliver; 0 (no picture) once empty.
    std::deque<std::uint16_t> pictureResults;
    std::deque<Picture> pictures;
    // What Info writes into the buffer (at most size bytes, no zero added).
    std::string infoBytes = "Fake library";
    bool recordSteps = true;
    // What fault() answers; empty for nullptr (a library that works). Init clears it, as the
    // hosted binding does when it starts a fresh host, unless faultSurvivesInit is set.
    std::string faultText;
    bool faultSurvivesInit = false;
    // Runs before each call is recorded. The window's tests wait there until the device's
    // worker is idle, so that the device's calls, shared in one log, stand in the order their
    // cause came in.
    std::function<void()> beforeEachCall;

    // The table the front end is handed; its functions reach the current fake.
    static SimFunctions table();
    static FakeSimLibrary *current;

    FakeSimLibrary() { current = this; }
    ~FakeSimLibrary() { current = nullptr; }
    FakeSimLibrary(const FakeSimLibrary &) = delete;
    FakeSimLibrary &operator=(const FakeSimLibrary &) = delete;

    // The recorded calls without Step and GetPicture, which the running timer may add.
    std::vector<std::string> callsWithoutTicks() const;
    int count(const std::string &prefix) const;
};
