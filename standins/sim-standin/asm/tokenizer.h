// SPDX-License-Identifier: MIT
// Splits one line of assembler source into tokens; a ';' starts a comment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gtasm {

struct Token {
    enum class Kind : std::uint8_t { Name, Number, String, Punct };
    Kind kind = Kind::Punct;
    std::string text;       // the name, the string's contents or the punctuation character
    std::int64_t value = 0; // for numbers
    int column = 1;         // 1-based
};

struct TokenizedLine {
    std::vector<Token> tokens;
    std::string error; // empty when the line was read completely
    int errorColumn = 0;
};

TokenizedLine tokenizeLine(std::string_view line);

// Register names r0..r15 (any case); -1 for other tokens.
int registerNumber(const Token &token);

bool isPunct(const Token &token, char c);

} // namespace gtasm
