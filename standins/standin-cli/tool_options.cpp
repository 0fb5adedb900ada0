// SPDX-License-Identifier: MIT
// Parsing the stand-in tools' options and writing their help, version and usage errors.
#include "standins/standin-cli/tool_options.h"

#include <charconv>

namespace cli {

namespace {

// Where the help's option texts begin.
constexpr std::size_t kHelpColumn = 24;

const OptionSpec *findOption(const ToolSpec &tool, std::string_view name) {
    for (const OptionSpec &option : tool.options) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

void appendOptionHelp(std::string &text, std::string_view spelled, std::string_view help) {
    std::string line = "  " + std::string(spelled);
    if (line.size() + 2 > kHelpColumn) {
        text += line + '\n';
        line.clear();
    }
    line.resize(kHelpColumn, ' ');
    for (std::size_t start = 0; start <= help.size();) {
        const std::size_t end = std::min(help.find('\n', start), help.size());
        text += line + std::string(help.substr(start, end - start)) + '\n';
        line.assign(kHelpColumn, ' ');
        start = end + 1;
    }
}

} // namespace

ParsedCommandLine parseCommandLine(const ToolSpec &tool, int argc, const char *const *argv) {
    ParsedCommandLine result;
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg.front() != '-') {
            result.operands.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string error;
        if (arg == "-h" || arg == "--help") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else if (!arg.starts_with("--")) {
            error = "unknown option " + quoted(arg);
        } else {
            const std::size_t equals = arg.find('=');
            const std::string_view name = arg.substr(2, equals - std::min(equals, std::size_t{2}));
            const OptionSpec *option = findOption(tool, name);
            const std::string spelled = "--" + std::string(name);
            if (name == "help" || name == "version") {
                error = "option " + quoted(spelled) + " takes no value";
            } else if (option == nullptr) {
                error =
                    "unknown option " + quoted(equals == std::string_view::npos ? arg : spelled);
            } else if (option->valueName.empty()) {
                if (equals != std::string_view::npos) {
                    error = "option " + quoted(spelled) + " takes no value";
                } else {
                    result.options.push_back({std::size_t(option - tool.options.data()), {}});
                }
            } else if (equals != std::string_view::npos) {
                result.options.push_back({std::size_t(option - tool.options.data()),
                                          std::string(arg.substr(equals + 1))});
            } else if (i + 1 < argc) {
                result.options.push_back({std::size_t(option - tool.options.data()), argv[++i]});
            } else {
                error = "option " + quoted(spelled) + " needs a value (" +
                        std::string(option->valueName) + ")";
            }
        }
        if (!error.empty() && result.error.empty()) {
            result.error = error;
        }
    }
    if (help) {
        result.action = ParsedCommandLine::Action::Help;
    } else if (version) {
        result.action = ParsedCommandLine::Action::Version;
    } else if (!result.error.empty()) {
        result.action = ParsedCommandLine::Action::Error;
    }
    if (result.action != ParsedCommandLine::Action::Error) {
        result.error.clear();
    }
    return result;
}

std::string helpText(const ToolSpec &tool) {
    std::string text = "Usage: " + std::string(tool.name) + " " + std::string(tool.synopsis) +
                       "\n" + std::string(tool.about) + "\n\nOptions:\n";
    for (const OptionSpec &option : tool.options) {
        std::string spelled = "    --" + std::string(option.name);
        if (!option.valueName.empty()) {
            spelled += " " + std::string(option.valueName);
        }
        appendOptionHelp(text, spelled, option.help);
    }
    appendOptionHelp(text, "-h, --help", "show this help and exit");
    appendOptionHelp(text, "    --version", "show the program's name and version and exit");
    if (!tool.epilogue.empty()) {
        text += "\n" + std::string(tool.epilogue) + "\n";
    }
    return text;
}

std::string versionText(const ToolSpec &tool) {
    return std::string(tool.name) + " " GLOWTILE_VERSION "\n";
}

int answerCommandLine(const ToolSpec &tool, const ParsedCommandLine &parsed, std::FILE *out,
                      std::FILE *err) {
    switch (parsed.action) {
    case ParsedCommandLine::Action::Help:
        std::fputs(helpText(tool).c_str(), out);
        return 0;
    case ParsedCommandLine::Action::Version:
        std::fputs(versionText(tool).c_str(), out);
        return 0;
    case ParsedCommandLine::Action::Error:
        return usageError(tool, parsed.error, err);
    case ParsedCommandLine::Action::Run:
        break;
    }
    return -1;
}

int usageError(const ToolSpec &tool, const std::string &message, std::FILE *err) {
    const std::string name(tool.name);
    std::fprintf(err, "%s: %s\nUsage: %s %s\nTry '%s --help' for more information.\n", name.c_str(),
                 message.c_str(), name.c_str(), std::string(tool.synopsis).c_str(), name.c_str());
    return 2;
}

std::optional<std::uint64_t> parseNumber(std::string_view text, std::uint64_t max, int base) {
    std::uint64_t value = 0;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc() || stop != end || value > max) {
        return std::nullopt;
    }
    return value;
}

} // namespace cli
