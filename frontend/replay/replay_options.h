// SPDX-License-Identifier: MIT
// The command-line options for recording and playing back: taken out of the arguments before
// anything else reads them, so that the rest is the game's argument text as ever.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct PictureAt {
    std::uint64_t step = 0;
    std::string path;
};

// One input set from a step on, as gtrun's --set gives it: "STEP:WHAT=HEX", WHAT one of keys
// (the button byte), pad0 and pad1 (a pad's word). It reaches the library just before step
// STEP (the first is 1).
struct ScriptedInput {
    std::uint64_t step = 1;
    int pad = -1; // -1: the buttons; 0 or 1: that pad
    std::uint16_t value = 0;
};
// Reads one; an error in words, or empty.
std::string parseScriptedInput(std::string_view text, ScriptedInput &input);

struct ReplayOptions {
    std::optional<std::string> recordInputs;  // --record-inputs FILE
    std::optional<std::string> replay;        // --replay FILE
    std::optional<std::string> hostOutputLog; // --library-log FILE
    bool force = false;                       // play a game whose SHA-256 differs
    bool headless = false;
    // Headless only.
    std::optional<std::uint64_t> untilStep;
    std::vector<PictureAt> picturesAt;
    std::optional<std::string> gif;
    bool check = false;
    std::optional<std::string> checkPictures; // PREFIX of the two pictures at a difference
    int zoom = 1;                             // pictures and GIF this many times the size
    // Checking many recordings: the arguments left are the files and folders.
    bool test = false;
    std::optional<unsigned> jobs;     // at once; the number of cores when not given
    std::optional<std::string> junit; // the report file
    // The wall time one recording may take, in seconds: --timeout with --test (for each check)
    // or --headless (for this run).
    std::optional<double> timeout;
    // Headless, a game alone: inputs set at given steps (--input, repeatable) and from a file
    // of them, one a line (--inputs).
    std::vector<ScriptedInput> inputs;
    std::optional<std::string> inputsFile;

    // Bad usage, in one line; the program then exits with status 2.
    std::string error;
    bool any() const { return recordInputs || replay || headless || test; }
};

// Takes these options (as "--name VALUE" or "--name=VALUE") out of argv before "--", moving
// the other arguments down so that argc and argv hold only those. Options it does not know
// stay for the rest of the start-up to judge.
ReplayOptions takeReplayOptions(int &argc, char **argv);

// The most --zoom takes: 8 times the window's size is already larger than most screens.
inline constexpr int kMaxZoom = 8;
// A check's time limit unless --timeout says otherwise: ten minutes is far more than any
// recording of ours needs, and far less than a game that never ends would hold a CI up.
inline constexpr double kDefaultTestTimeout = 600;
// The most --timeout takes: a day.
inline constexpr double kMaxTimeout = 86400;

// The lines the usage shows for these options.
std::string replayUsageText();
