// SPDX-License-Identifier: MIT
// gtrun: runs a game through the library's C functions and prints its pictures as text, one
// character per LED ('.' for off, 1..9 and a..f for the levels), so games can be played and
// checked without the front end.
#include "simlink/glowtile_sim.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// Parses the command line, then drives one simulation through its whole life: init, a loop of
// steps, exit. Before each step the key changes due at it are applied, and after it a new picture,
// if there is one, is fetched into a buffer that lives across the loop. Depending on the options,
// pictures are printed as they come or only the latest is printed at the end.
constexpr int width = 26;
constexpr int height = 20;
// Sixteen characters, one for each value a masked level can take.
constexpr std::string_view levelChars = ".123456789abcdef";

struct KeyChange {
    // Counted from 0, so a change at step 0 is in place before the first step runs.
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

void usage() {
    std::cerr << "usage: gtrun FILE [STEPS] [--all] [--watch] [--set STEP:WHAT=HEX]...\n"
                 "  STEPS     steps to run (default 100)\n"
                 "  --all     print every new picture, not only the last one\n"
                 "  --watch   redraw in place and wait the game's delays (Ctrl-C ends)\n"
                 "  --set     from step STEP on, set WHAT (keys, pad0 or pad1) to HEX,\n"
                 "            e.g. --set 10:pad0=0800 holds Up on the first pad\n";
}

// Splits STEP:WHAT=HEX at the first colon and the first equals sign, which must come in that
// order. For 10:pad0=0800 the step is 10, the target 1 and the value 0x0800.
bool parseChange(const std::string &text, KeyChange &change) {
    const auto colon = text.find(':');
    const auto equals = text.find('=');
    if (colon == std::string::npos || equals == std::string::npos || equals < colon) {
        return false;
    }
    const std::string what = text.substr(colon + 1, equals - colon - 1);
    static constexpr std::string_view targets[] = {"keys", "pad0", "pad1"};
    // Stays -1 when no name matches, which the final check turns into a failure.
    change.target = -1;
    for (int i = 0; i < 3; ++i) {
        if (what == targets[i]) {
            change.target = i;
        }
    }
    char *end = nullptr;
    change.step = std::strtol(text.c_str(), &end, 10);
    const unsigned long value = std::strtoul(text.c_str() + equals + 1, nullptr, 16);
    change.value = static_cast<std::uint16_t>(value);
    // The step number must end exactly at the colon, so 10x:keys=1 fails. The range is tested on
    // the wide value, as 10000 hex would already have become 0 in the 16-bit field.
    return change.target >= 0 && end == text.c_str() + colon && value <= 0xFFFF;
}

// The first argument without a leading dash is the file and the second the step count, so their
// order matters. Unknown options, a third plain argument, a --set with nothing after it and a
// missing file all give false.
bool parseOptions(int argc, char **argv, Options &options) {
    bool haveSteps = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--all") {
            options.all = true;
        } else if (arg == "--watch") {
            options.watch = true;
        } else if (arg == "--set" && i + 1 < argc) {
            KeyChange change;
            if (!parseChange(argv[++i], change)) {
                return false;
            }
            options.changes.push_back(change);
        } else if (options.file.empty() && arg[0] != '-') {
            options.file = arg;
        } else if (!haveSteps && !options.file.empty() && arg[0] != '-') {
            options.steps = std::strtol(arg.c_str(), nullptr, 10);
            // Text that is not a number converts to 0 and is refused along with zero and negative
            // counts.
            haveSteps = options.steps > 0;
            if (!haveSteps) {
                return false;
            }
        } else {
            return false;
        }
    }
    return !options.file.empty();
}

void printPicture(const std::uint8_t *picture, long step, std::uint16_t delay, bool inPlace) {
    // This escape sequence moves the cursor to the top left, so the new picture overwrites the one
    // before it.
    std::string text = inPlace ? "\x1b[H" : "";
    text += "step " + std::to_string(step) + ", next step in " + std::to_string(delay) + " ms\n";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The mask keeps the index within the sixteen characters whatever the byte holds.
            text += levelChars[picture[y * width + x] & 15];
        }
        text += '\n';
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Applies the changes in command-line order, so of two for the same target and step the later one
// wins. Nothing is undone afterwards; releasing a key takes another change.
void applyChanges(std::uint32_t handle, const Options &options, long step) {
    for (const KeyChange &change : options.changes) {
        if (change.step != step) {
            continue;
        }
        if (change.target == 0) {
            GlowTileSimSetKeyState(handle, static_cast<std::uint8_t>(change.value));
        } else {
            // Targets 1 and 2 become pads 0 and 1.
            GlowTileSimSetSnesKeyState(handle, static_cast<std::uint8_t>(change.target - 1),
                                       change.value);
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        usage();
        return 1;
    }
    std::vector<char> info(GLOWTILE_INFO_SIZE);
    GlowTileSimInfo(info.data(), static_cast<std::int32_t>(info.size()));
    if (!options.watch) {
        std::cout << info.data() << "\n\n";
    } else {
        // Clears the screen once, since later pictures only move the cursor home.
        std::cout << "\x1b[2J";
    }
    const std::uint32_t handle = GlowTileSimInit(options.file.c_str());
    std::uint8_t picture[GLOWTILE_PICTURE_SIZE] = {};
    bool havePicture = false;
    long shown = 0;
    std::uint16_t delay = 0;
    for (long step = 0; step < options.steps; ++step) {
        applyChanges(handle, options, step);
        // The step returns the delay until the next one, which only --watch waits for.
        delay = GlowTileSimStep(handle);
        if (GlowTileSimGetPicture(handle, picture) != 0) {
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
    // Runs that printed pictures along the way skip this; otherwise the buffer still holds the
    // latest one fetched.
    if (!options.all && !options.watch && havePicture) {
        printPicture(picture, options.steps - 1, delay, false);
    }
    std::cout << shown << " pictures in " << options.steps << " steps\n";
    GlowTileSimExit(handle);
    return 0;
}
