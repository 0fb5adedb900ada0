// SPDX-License-Identifier: MIT
// A fake simulation library: it records every call as a line of text and answers from scripted
// results.
#pragma once

#include "frontend/picture/picture.h"
#include "simapi/sim_library.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class FakeSimLibrary : public SimLibrary {
  public:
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
    // Runs inside each call, after it is recorded, with the call's line: a library that does
    // something of its own meanwhile (shows a window of its own, runs a message loop).
    std::function<void(const std::string &call)> duringCall;
    // When set, the library is a hosted one: a tick is this one exchange instead of its steps.
    std::function<void(std::uint32_t handle, int maxSteps, SimTickResult &result)> hostedTick;
    // Whether a call ever began while another was running.
    bool nested = false;
    // Whom to tell that the library shows a window of its own (a test tells it from duringCall).
    OwnWindowChanged ownWindowListener;

    FakeSimLibrary() = default;
    FakeSimLibrary(const FakeSimLibrary &) = delete;
    FakeSimLibrary &operator=(const FakeSimLibrary &) = delete;

    std::uint32_t init(const char *path) override;
    std::int32_t exit(std::uint32_t handle) override;
    std::uint16_t step(std::uint32_t handle) override;
    std::uint16_t getPicture(std::uint32_t handle, std::uint8_t *picture) override;
    std::int32_t setKeyState(std::uint32_t handle, std::uint8_t keys) override;
    std::int32_t setSnesKeyState(std::uint32_t handle, std::uint8_t pad,
                                 std::uint16_t state) override;
    std::int32_t info(char *buffer, std::int32_t size) override;
    void tick(std::uint32_t handle, int maxSteps, SimTickResult &result,
              const PictureArrived &arrived) override;
    bool hosted() const override { return bool(hostedTick); }
    void setOwnWindowListener(OwnWindowChanged listener) override {
        ownWindowListener = std::move(listener);
    }
    const char *fault() const override { return faultText.empty() ? nullptr : faultText.c_str(); }

    // The recorded calls without Step and GetPicture, which the running timer may add.
    std::vector<std::string> callsWithoutTicks() const;
    int count(const std::string &prefix) const;

  private:
    void record(std::string call);
    // Calls that have begun and not yet returned: more than one is a nested call.
    int running_ = 0;
};
