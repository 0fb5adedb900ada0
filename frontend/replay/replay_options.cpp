// SPDX-License-Identifier: MIT
// Reading the recording and playback options.
#include "frontend/replay/replay_options.h"

#include "frontend/replay/replay_format.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace {

// Decimal digits only: a sign, a space or an empty text gives nullopt. The limit of 15 characters
// keeps the value below 10^15, so the sum cannot overflow 64 bits and converts to double exactly.
// Leading zeros are accepted and count towards the 15.
std::optional<std::uint64_t> wholeNumber(std::string_view text) {
    if (text.empty() || text.size() > 15)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // For "42" the value goes from 0 to 4, then to 4 * 10 + 2 = 42.
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// A step that a recording can hold, or why not: steps past its cap would never be reached.
std::string stepProblem(std::string_view option, std::uint64_t step) {
    // The cap itself is still allowed. Empty means no problem, the same convention as the take
    // functions of the option table, which return this result directly.
    if (step <= kMaxReplayStep)
        return {};
    return std::string(option) + " " + std::to_string(step) +
           " lies past the last step a recording can hold (" + std::to_string(kMaxReplayStep) + ")";
}

// Seconds, whole or with up to three decimals, more than 0 and at most kMaxTimeout.
std::optional<double> seconds(std::string_view text) {
    const std::size_t dot = text.find('.');
    // Without a dot, substr(0, npos) is the whole text. The digits before the dot are required, so
    // ".5" is refused.
    const std::optional<std::uint64_t> whole = wholeNumber(text.substr(0, dot));
    if (!whole)
        return std::nullopt;
    double value = double(*whole);
    if (dot != std::string_view::npos) {
        const std::string_view decimals = text.substr(dot + 1);
        const std::optional<std::uint64_t> part = wholeNumber(decimals);
        // "5." fails because its decimals are empty, and "1.2.3" because the second dot is not a
        // digit.
        if (!part || decimals.size() > 3)
            return std::nullopt;
        // The divisor follows the number of decimals written, not their value, so leading zeros
        // count: "2.05" gives 2 + 5 / 100, while "2.5" gives 2 + 5 / 10.
        value += double(*part) / (decimals.size() == 1 ? 10 : decimals.size() == 2 ? 100 : 1000);
    }
    // Zero can be told only after both parts are added: "0" and "0.000" are refused here, "0.001"
    // passes.
    if (value <= 0 || value > kMaxTimeout)
        return std::nullopt;
    return value;
}

std::optional<std::uint64_t> hexNumber(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X"))
        text.remove_prefix(2);
    // Four digits at most after the prefix, so the result never exceeds 0xFFFF. A bare "0x" is
    // empty by now and refused.
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return std::nullopt;
        // For "1F" the value goes from 1 to 1 * 16 + 15 = 31.
        value = value * 16 + std::uint64_t(digit);
    }
    return value;
}

bool endsWithPng(std::string_view path) {
    // At least one character must stand before the ending, so ".png" alone is refused. The check
    // also keeps the subtraction below from wrapping.
    if (path.size() < 5)
        return false;
    std::string end(path.substr(path.size() - 4));
    // Only ASCII letters are lowered, without the locale, so "A.PNG" passes.
    for (char &c : end)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return end == ".png";
}

} // namespace

// Returns an error, or empty after filling input, which is left untouched on any error.
// "120:pad0=8000" gives step 120, pad 0 and value 0x8000.
std::string parseScriptedInput(std::string_view text, ScriptedInput &input) {
    const std::string quoted = "'" + std::string(text) + "'";
    const std::size_t colon = text.find(':');
    const std::size_t equals = text.find('=');
    // Both are the first of their kind in the text. The "=" must come after the ":", or the length
    // computed for the middle part would wrap.
    if (colon == std::string_view::npos || equals == std::string_view::npos || equals < colon)
        return "an input is STEP:WHAT=HEX (WHAT keys, pad0 or pad1), not " + quoted;
    const std::optional<std::uint64_t> step = wholeNumber(text.substr(0, colon));
    if (!step || *step == 0 || *step > kMaxReplayStep)
        return "the step of the input " + quoted + " is not a number from 1 to " +
               std::to_string(kMaxReplayStep);
    // In "5:keys=1F" the colon is at 1 and the equals sign at 6, so the middle part is the 4
    // characters from 2 on.
    const std::string_view what = text.substr(colon + 1, equals - colon - 1);
    // -1 stands for the keys and is stored in the input as such; -2 marks an unknown word and
    // never leaves this function.
    const int pad = what == "keys" ? -1 : what == "pad0" ? 0 : what == "pad1" ? 1 : -2;
    if (pad == -2)
        return "the input " + quoted + " sets '" + std::string(what) +
               "', which is none of keys, pad0 and pad1";
    const std::optional<std::uint64_t> value = hexNumber(text.substr(equals + 1));
    // The keys are one byte and a pad is a 16-bit word: "5:keys=100" is refused where "5:pad0=100"
    // is taken. This bound also makes the narrowing to uint16_t below lossless.
    const std::uint64_t most = pad < 0 ? 0xFF : 0xFFFF;
    if (!value || *value > most)
        return "the value of the input " + quoted + " is not a hexadecimal number from 0 to " +
               (pad < 0 ? "FF" : "FFFF");
    input = {*step, pad, std::uint16_t(*value)};
    return {};
}

namespace {

using Take = std::function<std::string(ReplayOptions &, std::string_view)>;

// One option: its full name with the dashes, whether it needs a value, and the function that
// stores it. For an option without a value, take is called with an empty text.
struct OptionRow {
    std::string_view name;
    bool takesValue;
    Take take; // returns an error, or empty
};

// Built at the first call and shared afterwards. The size must match the number of rows: more rows
// do not compile, while fewer leave a row with an empty name and an empty take, which an empty
// argument would match and call.
const std::array<OptionRow, 17> &optionTable() {
    static const std::array<OptionRow, 17> table = {{
        {"--record-inputs", true,
         [](ReplayOptions &o, std::string_view v) {
             o.recordInputs = std::string(v);
             return std::string();
         }},
        {"--library-log", true,
         [](ReplayOptions &o, std::string_view v) {
             o.hostOutputLog = std::string(v);
             return std::string();
         }},
        {"--replay", true,
         [](ReplayOptions &o, std::string_view v) {
             o.replay = std::string(v);
             return std::string();
         }},
        {"--force", false,
         [](ReplayOptions &o, std::string_view) {
             o.force = true;
             return std::string();
         }},
        {"--headless", false,
         [](ReplayOptions &o, std::string_view) {
             o.headless = true;
             return std::string();
         }},
        {"--until-step", true,
         [](ReplayOptions &o, std::string_view v) {
             // Assigned before it is judged, so a text that is no number leaves untilStep unset.
             // When the option is repeated, the last one counts.
             o.untilStep = wholeNumber(v);
             return o.untilStep ? stepProblem("--until-step", *o.untilStep)
                                : "--until-step needs a whole number of steps, not '" +
                                      std::string(v) + "'";
         }},
        {"--picture-at", true,
         [](ReplayOptions &o, std::string_view v) {
             // Split at the first "=", so the file name may hold further ones. Without any, step
             // is empty and the test below stops before it looks at the file name.
             const std::size_t eq = v.find('=');
             const auto step =
                 eq == std::string_view::npos ? std::nullopt : wholeNumber(v.substr(0, eq));
             if (!step || !endsWithPng(v.substr(eq + 1)))
                 return "--picture-at needs STEP=FILE.png, not '" + std::string(v) + "'";
             // Steps count from 1: after step 0 there is no picture yet.
             if (*step == 0)
                 return "--picture-at needs a step from 1 on (steps count from 1), not '" +
                        std::string(v) + "'";
             // Each use adds a picture, so the option may be repeated. A step past the cap is
             // added too, but the returned error then stands in options.error.
             o.picturesAt.push_back({*step, std::string(v.substr(eq + 1))});
             return stepProblem("--picture-at", *step);
         }},
        {"--gif", true,
         [](ReplayOptions &o, std::string_view v) {
             o.gif = std::string(v);
             return std::string();
         }},
        {"--check", false,
         [](ReplayOptions &o, std::string_view) {
             o.check = true;
             return std::string();
         }},
        {"--check-pictures", true,
         [](ReplayOptions &o, std::string_view v) {
             o.checkPictures = std::string(v);
             return std::string();
         }},
        {"--zoom", true,
         [](ReplayOptions &o, std::string_view v) {
             const auto zoom = wholeNumber(v);
             // The range is checked on the 64-bit number, so the cast to int below cannot change
             // it.
             if (!zoom || *zoom < 1 || *zoom > std::uint64_t(kMaxZoom))
                 return "--zoom needs a whole number from 1 to " + std::to_string(kMaxZoom) +
                        ", not '" + std::string(v) + "'";
             o.zoom = int(*zoom);
             return std::string();
         }},
        {"--test", false,
         [](ReplayOptions &o, std::string_view) {
             o.test = true;
             return std::string();
         }},
        {"--jobs", true,
         [](ReplayOptions &o, std::string_view v) {
             const auto jobs = wholeNumber(v);
             if (!jobs || *jobs < 1 || *jobs > 1024)
                 return "--jobs needs a whole number from 1 to 1024, not '" + std::string(v) + "'";
             o.jobs = unsigned(*jobs);
             return std::string();
         }},
        {"--junit", true,
         [](ReplayOptions &o, std::string_view v) {
             o.junit = std::string(v);
             return std::string();
         }},
        {"--input", true,
         [](ReplayOptions &o, std::string_view v) {
             ScriptedInput input;
             std::string error = parseScriptedInput(v, input);
             // Only an input that was read whole is added; repeated options keep their order on
             // the command line.
             if (error.empty())
                 o.inputs.push_back(input);
             return error;
         }},
        {"--inputs", true,
         [](ReplayOptions &o, std::string_view v) {
             // Only the name is kept here. The file is not opened, so errors in its lines do not
             // show while the options are read.
             o.inputsFile = std::string(v);
             return std::string();
         }},
        {"--timeout", true,
         [](ReplayOptions &o, std::string_view v) {
             o.timeout = seconds(v);
             return o.timeout
                        ? std::string()
                        : "--timeout needs seconds, more than 0 and at most " +
                              std::to_string(int(kMaxTimeout)) + ", not '" + std::string(v) + "'";
         }},
    }};
    return table;
}

// The rules between the options, once all are read.
std::string combinationError(const ReplayOptions &o) {
    // This case comes first and returns at once, so the rules below may take it that --test is
    // absent. --timeout is left out of the list because --test accepts it.
    if (o.test) {
        if (o.replay || o.headless || o.recordInputs || o.untilStep || !o.picturesAt.empty() ||
            o.gif || o.check || o.checkPictures || o.force || o.zoom != 1 || !o.inputs.empty() ||
            o.inputsFile)
            return "--test checks recordings by itself: it takes only --jobs, --junit and "
                   "--timeout";
        return {};
    }
    if (o.jobs || o.junit)
        return "--jobs and --junit go with --test";
    if (o.timeout && !o.headless)
        return "--timeout goes with --test or --headless";
    // Without a window something must end the run: the recording or a step count.
    if (o.headless && !o.replay && !o.untilStep)
        return "--headless plays a recording (--replay FILE) or a game until --until-step N";
    if (o.force && !o.replay)
        return "--force goes with --replay";
    // zoom is judged by its value, so --zoom 1 counts as not given and passes without --headless.
    const bool headlessOnly =
        o.untilStep || !o.picturesAt.empty() || o.gif || o.check || o.checkPictures || o.zoom != 1;
    if (headlessOnly && !o.headless)
        return "--until-step, --picture-at, --gif, --zoom, --check and --check-pictures go with "
               "--headless";
    // --headless is already certain here, as the rule above refused --check without it.
    // --check-pictures in turn needs only --check, which brings both.
    if (o.check && !o.replay)
        return "--check compares with a recording: it needs --replay FILE";
    if (o.checkPictures && !o.check)
        return "--check-pictures goes with --check";
    if (!o.inputs.empty() || o.inputsFile) {
        if (!o.headless || o.replay)
            return "--input and --inputs go with --headless and a game alone (a recording "
                   "brings its own inputs)";
        // With no recording, the earlier --headless rule has made sure that --until-step is given.
        // An input at that very step is accepted: with --until-step 40, step 40 passes and step 41
        // is refused. Steps from --inputs are not known yet and are not compared here.
        for (const ScriptedInput &input : o.inputs)
            if (o.untilStep && input.step > *o.untilStep)
                return "--input at step " + std::to_string(input.step) +
                       " lies after --until-step " + std::to_string(*o.untilStep);
    }
    return {};
}

} // namespace

// Takes the options of the table out of argv and moves the rest together in place, in order, with
// argc lowered to match, so that whoever reads the command line next sees only its own arguments.
// It must therefore run before that reader. Problems are not thrown but put in options.error, and
// only the first is kept.
ReplayOptions takeReplayOptions(int &argc, char **argv) {
    ReplayOptions options;
    // Index 0, the program's name, stays where it is. kept never passes i, so writing to
    // argv[kept] cannot overwrite an argument still to be read.
    int kept = 1;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded) {
            argv[kept++] = argv[i];
            continue;
        }
        // "--" is in no row of the table, so it is kept like any unknown argument and still ends
        // the options for the next reader.
        if (arg == "--")
            optionsEnded = true;
        // Only the first "=" splits: "--input=5:keys=1F" gives the name "--input" and the value
        // "5:keys=1F".
        const std::size_t eq = arg.find('=');
        const std::string_view name = arg.substr(0, eq);
        const OptionRow *row = nullptr;
        for (const OptionRow &r : optionTable())
            if (r.name == name)
                row = &r;
        // Not an error here: it may be the game's path or an option that another part of the
        // program knows.
        if (!row) {
            argv[kept++] = argv[i];
            continue;
        }
        std::string_view value;
        if (eq != std::string_view::npos) {
            // The error is noted but the option is still taken, and the loop goes on, so that argv
            // is fully sorted out whatever went wrong.
            if (!row->takesValue && options.error.empty())
                options.error = std::string(name) + " takes no value";
            value = arg.substr(eq + 1);
        } else if (row->takesValue) {
            if (i + 1 >= argc) {
                if (options.error.empty())
                    options.error = std::string(name) + " needs a value";
                continue;
            }
            // The next argument is the value whatever it looks like, even when it starts with
            // dashes. A "--" in this place is a value too and does not end the options.
            value = argv[++i];
        }
        const std::string error = row->take(options, value);
        if (!error.empty() && options.error.empty())
            options.error = error;
    }
    argc = kept;
    // The list given to main ends in a null pointer, and the shortened one must as well. argv
    // therefore needs room for one entry past argc.
    argv[argc] = nullptr;
    // Checked only when every option was read well: a value that failed may leave its field unset,
    // and the rules would then complain of an option the user did give.
    if (options.error.empty())
        options.error = combinationError(options);
    return options;
}

// The limits here are written out by hand, while the error messages take theirs from kMaxZoom and
// kMaxTimeout: a change to such a constant needs this text changed too. The same goes for a new
// row in the option table.
std::string replayUsageText() {
    return "Recording and playing back:\n"
           "      --record-inputs FILE  record the game's inputs and pictures from its start\n"
           "                            (with --headless --replay OLD --force: renew OLD\n"
           "                            for the game as it is now)\n"
           "      --library-log FILE    keep what a library run in its host prints in FILE\n"
           "      --replay FILE         play a recording back, then go on live; the game is\n"
           "                            GAME, or the recording's game beside FILE\n"
           "      --force               play it even when the game's SHA-256 differs\n"
           "      --headless            play it back (or GAME alone, with --until-step)\n"
           "                            without a window, as fast as it goes\n"
           "      --until-step N        headless: stop after N steps (the first step is 1)\n"
           "      --picture-at N=F.png  headless: save the panel after step N (repeatable)\n"
           "      --gif FILE            headless: record the panel to an animated GIF\n"
           "      --zoom N              headless: pictures and GIF N times the size (1 to 8)\n"
           "      --check               headless: compare every picture with the recording;\n"
           "                            exit 1 at the first difference\n"
           "      --check-pictures P    with --check: save P-agreed.png and P-played.png at a\n"
           "                            difference\n"
           "      --test PATH...        check each recording (*.gtreplay, also in folders)\n"
           "                            headless, picture by picture, against its game (a\n"
           "                            GAME.gtbin among the paths, or each one's beside\n"
           "                            it); one line each, then \"N passed, M failed\";\n"
           "                            exit 1 on any failure\n"
           "      --jobs N              with --test: N at once (default: one per core)\n"
           "      --junit FILE          with --test: also write a JUnit XML report\n"
           "      --input S:WHAT=HEX    headless, a game alone: from step S on, set WHAT\n"
           "                            (keys, pad0 or pad1) to HEX, as gtrun --set does\n"
           "                            (repeatable); with --record-inputs, a scripted\n"
           "                            recording without a display\n"
           "      --inputs FILE         the same, one S:WHAT=HEX a line (# comments)\n"
           "      --timeout SECONDS     with --test: each recording's time limit (default\n"
           "                            600); with --headless: this run's; past it the\n"
           "                            check fails, naming the step it reached\n"
           "A file named for writing replaces only an earlier file of its own kind: never\n"
           "the game, the recording played, a link, a folder or another file.\n";
}
