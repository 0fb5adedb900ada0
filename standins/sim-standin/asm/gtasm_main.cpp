// SPDX-License-Identifier: MIT
// gtasm SOURCE OUTPUT: assembles a game's source into a gtbin file. On any error it prints
// the errors, writes nothing and exits with status 1; a bad command line exits with 2.
#include "standins/sim-standin/asm/assembler.h"
#include "standins/sim-standin/asm/atomic_file.h"
#include "standins/sim-standin/core/file_bytes.h"
#include "standins/sim-standin/core/gtbin_writer.h"
#include "standins/standin-cli/tool_options.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

// Far more than any game's source; it bounds what an endless device such as /dev/zero costs.
constexpr std::uintmax_t maxSourceSize = std::uintmax_t{16} << 20;

constexpr cli::ToolSpec kTool{
    "gtasm",
    "SOURCE OUTPUT",
    "Assembles the game source SOURCE (a .gtasm file) into the game file OUTPUT (.gtbin).\n"
    "OUTPUT is written whole or not at all; it may be a pipe or a terminal, never SOURCE.",
    {},
    "Exit status: 0 when OUTPUT was written, 1 when the source has errors or OUTPUT cannot\n"
    "be written (nothing is written then), 2 for a bad command line."};

// Writing the game over its own source would destroy the source. Only a regular file counts:
// reading a terminal and writing the same terminal harms nothing.
bool isTheSameRegularFile(const std::string &source, const std::string &output) {
    std::error_code error;
    return std::filesystem::is_regular_file(source, error) &&
           std::filesystem::equivalent(source, output, error);
}

} // namespace

int main(int argc, char **argv) {
    const cli::ParsedCommandLine commandLine = cli::parseCommandLine(kTool, argc, argv);
    if (const int status = cli::answerCommandLine(kTool, commandLine, stdout, stderr);
        status >= 0) {
        return status;
    }
    if (commandLine.operands.size() != 2) {
        return cli::usageError(kTool,
                               commandLine.operands.size() < 2
                                   ? "needs a SOURCE and an OUTPUT file"
                                   : "one argument too many: '" + commandLine.operands[2] + "'",
                               stderr);
    }
    const std::string &source = commandLine.operands[0];
    const std::string &output = commandLine.operands[1];
    if (isTheSameRegularFile(source, output)) {
        std::cerr << output << ": error: is the source file itself; nothing was written\n";
        return 1;
    }
    // A pipe is read as a stream, so that `gtasm /dev/stdin OUT` works; one with no writer
    // reads as empty at once.
    const gtbin::FileBytes in =
        gtbin::readFileBytes(source.c_str(), maxSourceSize, gtbin::Streams::Read);
    if (!in.error.empty()) {
        std::cerr << source << ": error: " << in.error << '\n';
        return 1;
    }
    const std::string text(in.bytes.begin(), in.bytes.end());
    const gtasm::AssemblyResult result = gtasm::assemble(text, source);
    if (!result.program) {
        for (const std::string &message : result.errors) {
            std::cerr << message << '\n';
        }
        return 1;
    }
    const std::string problem =
        gtasm::writeFileAtomically(output, gtbin::encodeGtbin(*result.program));
    if (!problem.empty()) {
        std::cerr << output << ": error: " << problem << '\n';
        return 1;
    }
    return 0;
}
