// SPDX-License-Identifier: MIT
// Builds test programs from assembler source, so cases read as the game code they stand for.
#pragma once

#include "standins/sim-standin/asm/assembler.h"
#include "standins/sim-standin/core/gtbin.h"

#include <cstdlib>
#include <iostream>
#include <string>

inline gtbin::Program programFrom(const std::string &source) {
    gtasm::AssemblyResult result = gtasm::assemble(source, "fixture");
    if (!result.program) {
        for (const std::string &message : result.errors) {
            std::cerr << message << '\n';
        }
        std::cerr << "fixture does not assemble:\n" << source << '\n';
        std::exit(2);
    }
    return *result.program;
}
