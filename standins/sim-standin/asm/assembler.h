// SPDX-License-Identifier: MIT
// Assembles gtasm source text into a gtbin program, or into error messages of the form
// "file:line:column: error: what was expected".
#pragma once

#include "standins/sim-standin/core/gtbin.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gtasm {

struct AssemblyResult {
    std::optional<gtbin::Program> program; // empty when there were errors
    std::vector<std::string> errors;
};

AssemblyResult assemble(std::string_view source, const std::string &fileName);

} // namespace gtasm
