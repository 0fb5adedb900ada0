// SPDX-License-Identifier: MIT
// The stand-in tools' command lines: options from a table, --help and --version, and the
// usage errors, told the same way by every tool (exit status 2).
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct OptionSpec {
    std::string_view name;      // the long name without its dashes: "reply-delay-ms"
    std::string_view valueName; // empty for a flag, else the value it takes: "MS"
    std::string_view help;      // for --help; lines after the first begin with '\n'
};

struct ToolSpec {
    std::string_view name;     // the program's name, as messages begin with it
    std::string_view synopsis; // what follows the name on the usage line
    std::string_view about;    // a few lines on what the tool does
    std::span<const OptionSpec> options;
    std::string_view epilogue = {}; // after the options, e.g. the exit statuses
};

struct GivenOption {
    std::size_t index; // into ToolSpec::options
    std::string value; // empty for a flag
};

struct ParsedCommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    std::vector<GivenOption> options; // in the order given
    std::vector<std::string> operands;
    std::string error; // for Error: what was wrong, naming the argument
};

// argv[0] is skipped. Options may stand anywhere before "--" and take their value as
// "--name VALUE" or "--name=VALUE"; "--" ends the options and a lone "-" is an operand.
// --help (-h) wins over --version, and either over an error, wherever they stand.
ParsedCommandLine parseCommandLine(const ToolSpec &tool, int argc, const char *const *argv);

std::string helpText(const ToolSpec &tool);
std::string versionText(const ToolSpec &tool);

// Help and the version go to out (status 0), an error to err with a pointer to --help
// (status 2); for Run nothing is written and the result is -1: go on.
int answerCommandLine(const ToolSpec &tool, const ParsedCommandLine &parsed, std::FILE *out,
                      std::FILE *err);
// A usage error that the tool found itself (a bad value, a missing operand): told as above;
// returns 2.
int usageError(const ToolSpec &tool, const std::string &message, std::FILE *err);

// The whole text as a number from 0 to max, or nothing: no sign, no leading or trailing
// characters, no overflow.
std::optional<std::uint64_t> parseNumber(std::string_view text, std::uint64_t max, int base = 10);

} // namespace cli
