// SPDX-License-Identifier: MIT
// The table of Qt's command-line options (QGuiApplication, QApplication and the X11 platform
// plugin) and the pass that takes them out as Qt does.
#include "app/toolkit_options.h"

#include <array>
#include <string_view>

namespace {

enum class Takes {
    Nothing,      // -reverse
    NextArgument, // -platform offscreen
    Either,       // -style fusion or -style=fusion
    Joined,       // -qmljsdebugger=port:1234 only
};

struct ToolkitOption {
    std::string_view name; // with one dash; Qt takes two as well
    Takes takes;
};

constexpr std::array kToolkitOptions = {
    // QGuiApplication
    ToolkitOption{"-platform", Takes::NextArgument},
    ToolkitOption{"-platformpluginpath", Takes::NextArgument},
    ToolkitOption{"-platformtheme", Takes::NextArgument},
    ToolkitOption{"-plugin", Takes::NextArgument},
    ToolkitOption{"-qwindowgeometry", Takes::NextArgument},
    ToolkitOption{"-qwindowicon", Takes::NextArgument},
    ToolkitOption{"-qwindowtitle", Takes::NextArgument},
    ToolkitOption{"-session", Takes::NextArgument},
    ToolkitOption{"-reverse", Takes::Nothing},
    ToolkitOption{"-qmljsdebugger", Takes::Either},
    // QApplication
    ToolkitOption{"-style", Takes::Either},
    ToolkitOption{"-stylesheet", Takes::Either},
    ToolkitOption{"-widgetcount", Takes::Nothing},
    ToolkitOption{"-testability", Takes::Nothing},
    // The X11 platform plugin
    ToolkitOption{"-display", Takes::NextArgument},
    ToolkitOption{"-geometry", Takes::NextArgument},
    ToolkitOption{"-title", Takes::NextArgument},
    ToolkitOption{"-icon", Takes::NextArgument},
    ToolkitOption{"-name", Takes::NextArgument},
    ToolkitOption{"-visual", Takes::NextArgument},
    ToolkitOption{"-dograb", Takes::Nothing},
    ToolkitOption{"-nograb", Takes::Nothing},
    // Windows
    ToolkitOption{"-dialogs", Takes::Joined},
    ToolkitOption{"-fontengine", Takes::Joined},
};

// How many arguments from argv[i] on Qt takes: 0 when argv[i] is not one of its options.
int takenByToolkit(int i, int argc, char **argv) {
    std::string_view arg = argv[i];
    if (arg.starts_with("--")) {
        arg.remove_prefix(1);
    }
    for (const ToolkitOption &option : kToolkitOptions) {
        if (!arg.starts_with(option.name)) {
            continue;
        }
        const std::string_view rest = arg.substr(option.name.size());
        const bool joined = rest.starts_with('=');
        if (rest.empty() && (option.takes == Takes::NextArgument || option.takes == Takes::Either))
            return i + 1 < argc ? 2 : 0;
        if (rest.empty() && option.takes == Takes::Nothing)
            return 1;
        if (joined && (option.takes == Takes::Either || option.takes == Takes::Joined))
            return 1;
    }
    return 0;
}

} // namespace

std::vector<char *> withoutToolkitOptions(int argc, char **argv) {
    std::vector<char *> kept;
    for (int i = 0; i < argc; ++i) {
        const int taken = i > 0 ? takenByToolkit(i, argc, argv) : 0;
        if (taken == 0)
            kept.push_back(argv[i]);
        else
            i += taken - 1;
    }
    return kept;
}
