// SPDX-License-Identifier: MIT
// Evaluates constant expressions: numbers, names, + - * / %, unary minus and parentheses.
#pragma once

#include "standins/sim-standin/asm/tokenizer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace gtasm {

using SymbolLookup = std::function<std::optional<std::int64_t>(const std::string &name)>;

struct ExprResult {
    std::optional<std::int64_t> value;
    std::string error;
    int column = 0;
};

// endColumn is where an expression that ends too early is reported; unknownHint is appended
// to the message for a name the lookup does not know.
ExprResult evaluate(std::span<const Token> tokens, const SymbolLookup &lookup, int endColumn,
                    const std::string &unknownHint = {});

} // namespace gtasm
