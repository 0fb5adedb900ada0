// SPDX-License-Identifier: MIT
// gtrun: runs a game through the library's C functions and prints its pictures as text, one
// character per LED ('.' for off, 1..9 and a..f for the levels), so games can be played and
// checked without the front end.
#include "simapi/glowtile_sim.h"
#include "standins/standin-cli/tool_options.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr int width = 26;
constexpr int height = 20;
constexpr std::string_view levelChars = ".123456789abcdef";
// Enough for hours of play; a bound keeps a mistyped count from running for ever.
constexpr long maxSteps = 1'000'000'000;

struct KeyChange {
    long step = 0;
    int target = 0; // 0 = buttons, 1 = pad 0, 2 = pad 1
    std::uint16_t value = 0;
};

struct Options {
    std::string file;
    long steps = 100;
    bool all = false;
    bool watch = false;
    std::vector<KeyChange> changes;
};

constexpr cli::OptionSpec kOptions[] = {
    {"all", "", "print every new picture, not only the last one"},
    {"watch", "", "redraw in place and wait the game's delays (Ctrl-C ends)"},
    {"set", "STEP:WHAT=HEX",
     "from step STEP on (the first is 1), set WHAT (keys, pad0 or pad1) to HEX,\n"
     "e.g. --set 10:pad0=0800 holds Up on the first pad"},
};
enum OptionIndex : std::size_t { kAll, kWatch, kSet };

constexpr cli::ToolSpec kTool{
    "gtrun", "FILE [STEPS] [OPTION]...",
    "Runs the game FILE through the simulation library for STEPS steps (default 100) and\n"
    "prints its last picture as text, one character per LED ('.' for off, 1 to 9 and a to f\n"
    "for the brightness levels).",
    kOptions,
    "Exit status: 0 after a good run, 1 when the game does not load or stops with an error,\n"
    "2 for a bad command line."};

// An empty string when the change was read, else why not.
std::string parseChange(std::string_view text, KeyChange &change) {
    const auto colon = text.find(':');
    const auto equals = text.find('=');
    if (colon == std::string_view::npos || equals == std::string_view::npos || equals < colon) {
        return "--set takes STEP:WHAT=HEX, not '" + std::string(text) + "'";
    }
    const std::optional<std::uint64_t> step = cli::parseNumber(text.substr(0, colon), maxSteps);
    if (!step || *step == 0) {
        return "the step of --set " + std::string(text) + " is not a number from 1 to " +
               std::to_string(maxSteps);
    }
    const std::string_view what = text.substr(colon + 1, equals - colon - 1);
    static constexpr std::string_view targets[] = {"keys", "pad0", "pad1"};
    const auto found = std::find(std::begin(targets), std::end(targets), what);
    if (found == std::end(targets)) {
        return "--set " + std::string(text) + " sets '" + std::string(what) +
               "', which is none of keys, pad0 and pad1";
    }
    std::string_view hex = text.substr(equals + 1);
    if (hex.starts_with("0x") || hex.starts_with("0X")) {
        hex.remove_prefix(2);
    }
    const std::optional<std::uint64_t> value = cli::parseNumber(hex, 0xFFFF, 16);
    if (!value) {
        return "the value of --set " + std::string(text) +
               " is not a hexadecimal number from 0 to FFFF";
    }
    change = {static_cast<long>(*step), static_cast<int>(found - std::begin(targets)),
              static_cast<std::uint16_t>(*value)};
    return {};
}

// An empty string when the options and operands were read, else why not.
std::string takeOptions(const cli::ParsedCommandLine &commandLine, Options &options) {
    for (const cli::GivenOption &given : commandLine.options) {
        switch (given.index) {
        case kAll:
            options.all = true;
            break;
        case kWatch:
            options.watch = true;
            break;
        case kSet: {
            KeyChange change;
            if (std::string problem = parseChange(given.value, change); !problem.empty()) {
                return problem;
            }
            options.changes.push_back(change);
            break;
        }
        default:
            break;
        }
    }
    const std::vector<std::string> &operands = commandLine.operands;
    if (operands.empty()) {
        return "no game file given";
    }
    options.file = operands[0];
    if (operands.size() > 1) {
        const std::optional<std::uint64_t> steps = cli::parseNumber(operands[1], maxSteps);
        if (!steps || *steps == 0) {
            return "STEPS is '" + operands[1] + "', not a number from 1 to " +
                   std::to_string(maxSteps);
        }
        options.steps = static_cast<long>(*steps);
    }
    if (operands.size() > 2) {
        return "one argument too many: '" + operands[2] + "'";
    }
    return {};
}

// The library's info text ends with the result of the last game it was given: "loaded",
// "not loaded: REASON" or, once it faulted, "stopped: REASON". The reason after prefix, or
// nothing when the text does not end with that result.
std::optional<std::string> lastGameResult(std::string_view prefix) {
    std::vector<char> buffer(GLOWTILE_INFO_SIZE);
    GlowTileSimInfo(buffer.data(), static_cast<std::int32_t>(buffer.size()));
    const std::string_view text(buffer.data());
    const auto lastLine = text.rfind('\n');
    if (lastLine == std::string_view::npos ||
        text.find("\nlast game: ") == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view result = text.substr(lastLine + 1);
    if (!result.starts_with(prefix)) {
        return std::nullopt;
    }
    return std::string(result.substr(prefix.size()));
}

void printPicture(const std::uint8_t *picture, long step, std::uint16_t delay, bool inPlace) {
    std::string text = inPlace ? "\x1b[H" : "";
    text += "step " + std::to_string(step) + ", next step in " + std::to_string(delay) + " ms\n";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            text += levelChars[picture[y * width + x] & 15];
        }
        text += '\n';
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void applyChanges(std::uint32_t handle, const Options &options, long step) {
    for (const KeyChange &change : options.changes) {
        if (change.step != step) {
            continue;
        }
        if (change.target == 0) {
            GlowTileSimSetKeyState(handle, static_cast<std::uint8_t>(change.value));
        } else {
            GlowTileSimSetSnesKeyState(handle, static_cast<std::uint8_t>(change.target - 1),
                                       change.value);
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    const cli::ParsedCommandLine commandLine = cli::parseCommandLine(kTool, argc, argv);
    if (const int status = cli::answerCommandLine(kTool, commandLine, stdout, stderr);
        status >= 0) {
        return status;
    }
    Options options;
    if (const std::string problem = takeOptions(commandLine, options); !problem.empty()) {
        return cli::usageError(kTool, problem, stderr);
    }
    std::vector<char> info(GLOWTILE_INFO_SIZE);
    GlowTileSimInfo(info.data(), static_cast<std::int32_t>(info.size()));
    if (!options.watch) {
        std::cout << info.data() << "\n\n";
    } else {
        std::cout << "\x1b[2J";
    }
    const std::uint32_t handle = GlowTileSimInit(options.file.c_str());
    if (const auto reason = lastGameResult("not loaded: ")) {
        std::cerr << "gtrun: " << options.file << ": the game did not load: " << *reason << '\n';
        GlowTileSimExit(handle);
        return 1;
    }
    std::uint8_t picture[GLOWTILE_PICTURE_SIZE] = {};
    bool havePicture = false;
    long shown = 0;
    std::uint16_t delay = 0;
    // Steps count from 1, as recordings and the simulator's --picture-at count them: a change
    // at step N reaches the library just before step N.
    for (long step = 1; step <= options.steps; ++step) {
        applyChanges(handle, options, step);
        delay = GlowTileSimStep(handle);
        const bool gotPicture = GlowTileSimGetPicture(handle, picture) != 0;
        if (const auto reason = lastGameResult("stopped: ")) {
            std::cerr << "gtrun: " << options.file << ": the game stopped with an error at step "
                      << step << ": " << *reason << '\n';
            GlowTileSimExit(handle);
            return 1;
        }
        if (gotPicture) {
            havePicture = true;
            ++shown;
            if (options.all || options.watch) {
                printPicture(picture, step, delay, options.watch);
            }
        }
        if (options.watch) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        }
    }
    if (!options.all && !options.watch && havePicture) {
        printPicture(picture, options.steps, delay, false);
    }
    std::cout << shown << " pictures in " << options.steps << " steps\n";
    GlowTileSimExit(handle);
    return 0;
}
