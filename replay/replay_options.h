// SPDX-License-Identifier: MIT
// The command-line options for recording and playing back: taken out of the arguments before
// anything else reads them, so that the rest is the game's argument text as ever.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PictureAt {
    std::uint64_t step = 0;
    std::string path;
};

struct ReplayOptions {
    std::optional<std::string> recordInputs; // --record-inputs FILE
    std::optional<std::string> replay;       // --replay FILE
    bool force = false;                      // play a game whose SHA-256 differs
    bool headless = false;
    // Headless only.
    std::optional<std::uint64_t> untilStep;
    std::vector<PictureAt> picturesAt;
    std::optional<std::string> gif;
    bool check = false;
    std::optional<std::string> checkPictures; // PREFIX of the two pictures at a difference

    // Bad usage, in one line; the program then exits with status 2.
    std::string error;
    bool any() const { return recordInputs || replay || headless; }
};

// Takes these options (as "--name VALUE" or "--name=VALUE") out of argv before "--", moving
// the other arguments down so that argc and argv hold only those. Options it does not know
// stay for the rest of the start-up to judge.
ReplayOptions takeReplayOptions(int &argc, char **argv);

// The lines the usage shows for these options.
std::string replayUsageText();
