// SPDX-License-Identifier: MIT
// Turns a program into the bytes of a gtbin file (the assembler's output, the tests' fixtures).
#pragma once

#include "standins/sim-standin/core/gtbin.h"

#include <cstdint>
#include <vector>

namespace gtbin {

std::vector<std::uint8_t> encodeGtbin(const Program &program);

} // namespace gtbin
