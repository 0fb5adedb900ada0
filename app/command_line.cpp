// SPDX-License-Identifier: MIT
// Options of the program's own command line.
#include "app/command_line.h"

#include "frontend/replay/replay_options.h"
#include "frontend/window/argument_text.h"

#include <array>
#include <cctype>
#include <string_view>

namespace {

// Turns the program's arguments into one CommandLine value and answers those that need no run.
// parseCommandLine sorts each argument into an option from the table or a word to keep, then
// settles on one action. answerCommandLine writes the text for that action and gives an exit
// status, or -1 when the program should go on. For a run, the joined argument text can then go to
// recordingInPlaceOfGame, which tells a recording's path from a game's.
struct Option {
    std::string_view name;
    CommandLine::Action action;
};

// Names are matched whole, so "--help=x" or a shortened "--vers" is unknown. An option whose
// action is Run only sets a flag and lets the program start.
constexpr std::array kOptions = {
    Option{"--help", CommandLine::Action::Help},
    Option{"-h", CommandLine::Action::Help},
    Option{"--version", CommandLine::Action::Version},
    Option{"--reload-on-change", CommandLine::Action::Run},
};

// The size check leaves a lone "-" as an ordinary argument; "--" does pass here, so the caller has
// to handle it before the table lookup.
bool looksLikeOption(std::string_view arg) {
    return arg.size() > 1 && arg.front() == '-';
}

} // namespace

CommandLine parseCommandLine(int argc, char **argv) {
    CommandLine result;
    bool help = false;
    bool version = false;
    std::vector<char *> kept;
    // Slot 0 holds the program's name, or null when argc is 0, so that kept has the shape of argv
    // when it is joined.
    kept.push_back(argc > 0 ? argv[0] : nullptr);
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // After "--" everything is kept, even a second "--": "-- -a.gtbin" leaves "-a.gtbin" as
        // the argument text.
        if (optionsEnded || !looksLikeOption(arg)) {
            kept.push_back(argv[i]);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const Option *known = nullptr;
        for (const Option &option : kOptions) {
            if (option.name == arg)
                known = &option;
        }
        // Only the first unknown option is reported, but the loop goes on, because a later --help
        // or --version still has to be found.
        if (known == nullptr) {
            if (result.error.empty())
                result.error = "unknown option '" + std::string(arg) + "'";
            continue;
        }
        if (known->name == "--reload-on-change")
            result.reloadOnChange = true;
        help = help || known->action == CommandLine::Action::Help;
        version = version || known->action == CommandLine::Action::Version;
    }
    // The order of these tests is the precedence: "--bogus --version -h" gives Help, "--bogus
    // --version" gives Version, and "--bogus" alone gives Error. The argument text is filled only
    // for Run and stays empty otherwise.
    if (help)
        result.action = CommandLine::Action::Help;
    else if (version)
        result.action = CommandLine::Action::Version;
    else if (!result.error.empty())
        result.action = CommandLine::Action::Error;
    else
        result.argumentText = joinArguments(static_cast<int>(kept.size()), kept.data());
    // An unknown option overruled by help or version leaves no message behind, so error is
    // non-empty exactly when the action is Error.
    if (result.action != CommandLine::Action::Error)
        result.error.clear();
    return result;
}

// Serves both as the answer to --help and as the text after an error message. The replay options'
// own help is appended at the end, so it is worded apart from this literal.
std::string usageText() {
    return "Usage: glowtile-simulator [OPTION]... [GAME]\n"
           "  or:  glowtile-simulator --test [--jobs N] [--junit FILE] PATH... [GAME]\n"
           "Runs a GLOWtile game (a .gtbin file) in the simulator's window; without GAME it\n"
           "asks for one. --test checks recordings headless (see below).\n"
           "\n"
           "  -h, --help              show this help and exit\n"
           "      --version           show the program's name and version and exit\n"
           "      --reload-on-change  reload the game whenever its file is rewritten, as\n"
           "                          Game/Reload when the file changes (Shift+F5) does;\n"
           "                          the choice is kept for the next start\n"
           "      --                  end the options: everything after it names the game\n"
           "\n"
           "The other arguments, joined by single spaces, name the game; a name that begins\n"
           "with a double quote ends at the next one. Qt's own options, such as -platform,\n"
           "are taken as well.\n"
           "\n"
           "Keys (Input/Keys... changes them and keeps them for the next start):\n"
           "  buttons 1 to 8                     1 to 8 on the main keyboard's row\n"
           "  first pad:  Up, Down, Left, Right  W, S, A, D\n"
           "              Y, X, B, A             R, T, F, G\n"
           "              Select, Start, L, R    C, V, X, B\n"
           "  second pad: Up, Down, Left, Right  the arrow keys\n"
           "              Y, X, B, A             Home, Page Up, End, Page Down\n"
           "              Select, Start, L, R    Insert, Delete, Backspace, Enter\n"
           "Menu keys: Ctrl+O open, Ctrl+Shift+O reopen the last game, Ctrl+Q quit; F5 reload,\n"
           "Shift+F5 reload when the file changes, Pause or F6 pause, F7 one tick while\n"
           "paused, Shift+F7 one tick back, F12 save a picture, Shift+F12 record a GIF, F8\n"
           "record the inputs; F1 to F4 zoom, F11 full screen (Esc leaves). Held: Tab fast\n"
           "forward (Game/Fast-forward speed), ` (left of 1) rewind. Pictures go to the\n"
           "folder \"GLOWtile Simulator\" in the pictures folder; Game/Picture folder...\n"
           "chooses another.\n"
           "Game pads: up to two SDL game controllers play the pads, buttons by position as\n"
           "on a SNES pad (bottom B, right A, left Y, top X), the D-pad or the left stick as\n"
           "the directions.\n"
           "\n"
           "Settings: $XDG_CONFIG_HOME/GLOWtile/GLOWtile-Simulator.conf (~/.config/...).\n"
           "Environment: DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM (offscreen: no display);\n"
           "XDG_RUNTIME_DIR, TMPDIR (the display device's folder); SDL_GAMECONTROLLERCONFIG;\n"
           "LD_LIBRARY_PATH (the library); PATH and GLOWTILE_WINEPREFIX (Wine and its prefix,\n"
           "an absolute folder, for a 32-bit Windows library).\n"
           "Exit status: 0 when the window was closed, or headless when everything matched\n"
           "and with --test when every recording passed; 1 when a check failed (a\n"
           "difference, a recording cut short, a time limit) or the game faulted or was\n"
           "refused by the library; 2 for an unknown option or bad usage, an input that\n"
           "cannot be read or a file that cannot be written; 3 when the simulation library\n"
           "cannot be loaded or hosted; 128+N when signal N (SIGINT, SIGTERM, SIGHUP)\n"
           "stopped a headless run or --test.\n"
           "\n" +
           replayUsageText();
}

std::string versionText() {
    // The pieces are joined at compile time, so GLOWTILE_VERSION has to be a string literal.
    return "glowtile-simulator " GLOWTILE_VERSION "\n";
}

int answerCommandLine(const CommandLine &commandLine, std::FILE *out, std::FILE *err) {
    switch (commandLine.action) {
    case CommandLine::Action::Help:
        std::fputs(usageText().c_str(), out);
        return 0;
    case CommandLine::Action::Version:
        std::fputs(versionText().c_str(), out);
        return 0;
    case CommandLine::Action::Error:
        std::fprintf(err, "glowtile-simulator: %s\n%s", commandLine.error.c_str(),
                     usageText().c_str());
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    // No exit status is negative here, so callers can test for status >= 0 to know that the answer
    // was given.
    return -1;
}

std::optional<std::string> recordingInPlaceOfGame(const std::string &argumentText) {
    if (argumentText.empty())
        return std::nullopt;
    std::string path = gamePathFromArgumentText(argumentText);
    constexpr std::string_view kEnding = ".gtreplay";
    // A path no longer than the 9 characters of the ending is rejected, which keeps the
    // subtraction below from wrapping and means a bare ".gtreplay" names no recording.
    if (path.size() <= kEnding.size())
        return std::nullopt;
    const std::string_view ending = std::string_view(path).substr(path.size() - kEnding.size());
    // Case is ignored by lowering the path's side only, as kEnding is already lower case:
    // "run.GTReplay" has 12 characters, so the last 9, ".GTReplay", match. The cast is needed
    // because tolower is undefined for negative char values, which UTF-8 bytes can be.
    for (std::size_t i = 0; i < kEnding.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(ending[i])) != kEnding[i])
            return std::nullopt;
    return path;
}
