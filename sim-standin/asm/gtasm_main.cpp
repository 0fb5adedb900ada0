// SPDX-License-Identifier: MIT
// gtasm SOURCE OUTPUT: assembles a game's source into a gtbin file. On any error it prints
// the errors, writes nothing and exits with status 1.
#include "sim-standin/asm/assembler.h"
#include "sim-standin/asm/atomic_file.h"
#include "sim-standin/core/gtbin_writer.h"

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::cerr << "usage: gtasm SOURCE.gtasm OUTPUT.gtbin\n";
        return 1;
    }
    const std::string source = argv[1];
    const std::string output = argv[2];
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::cerr << source << ": error: cannot open the source file\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const gtasm::AssemblyResult result = gtasm::assemble(text.str(), source);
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
