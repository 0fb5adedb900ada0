// SPDX-License-Identifier: MIT
// gtasm SOURCE OUTPUT: assembles a game's source into a gtbin file. On any error it prints
// the errors, writes nothing and exits with status 1.
#include "sim-standin/asm/assembler.h"
#include "sim-standin/asm/atomic_file.h"
#include "sim-standin/core/file_bytes.h"
#include "sim-standin/core/gtbin_writer.h"

#include <cstdint>
#include <iostream>
#include <string>

namespace {

// Far more than any game's source; it bounds what an endless device such as /dev/zero costs.
constexpr std::uintmax_t maxSourceSize = std::uintmax_t{16} << 20;

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::cerr << "usage: gtasm SOURCE.gtasm OUTPUT.gtbin\n";
        return 1;
    }
    const std::string source = argv[1];
    const std::string output = argv[2];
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
