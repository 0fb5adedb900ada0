// SPDX-License-Identifier: MIT
// The assembler's tokenizer.
#include "standins/sim-standin/asm/tokenizer.h"

#include <cctype>
#include <string_view>

namespace gtasm {

namespace {

constexpr std::string_view punctuation = ",:[]()+-*/%=";
constexpr std::int64_t largestNumber = 0xFFFFFFFF;

bool isNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}
bool isNameChar(char c) {
    return isNameStart(c) || std::isdigit(static_cast<unsigned char>(c));
}

int digitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const int lower = std::tolower(static_cast<unsigned char>(c));
    return lower >= 'a' && lower <= 'z' ? lower - 'a' + 10 : 99;
}

} // namespace

TokenizedLine tokenizeLine(std::string_view line) {
    TokenizedLine out;
    std::size_t i = 0;
    auto fail = [&](std::size_t at, std::string message) {
        out.error = std::move(message);
        out.errorColumn = static_cast<int>(at) + 1;
        return out;
    };
    while (i < line.size()) {
        const char c = line[i];
        if (c == ';') {
            break;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        Token token;
        token.column = static_cast<int>(i) + 1;
        if (isNameStart(c)) {
            token.kind = Token::Kind::Name;
            const std::size_t start = i;
            while (i < line.size() && isNameChar(line[i])) {
                ++i;
            }
            token.text = line.substr(start, i - start);
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            token.kind = Token::Kind::Number;
            int base = 10;
            const std::size_t start = i;
            if (c == '0' && i + 1 < line.size() && (line[i + 1] == 'x' || line[i + 1] == 'X')) {
                base = 16;
                i += 2;
            } else if (c == '0' && i + 1 < line.size() &&
                       (line[i + 1] == 'b' || line[i + 1] == 'B')) {
                base = 2;
                i += 2;
            }
            const std::size_t digitsStart = i;
            while (i < line.size() && isNameChar(line[i])) {
                const int d = digitValue(line[i]);
                if (d >= base) {
                    return fail(i, "expected a digit of a base-" + std::to_string(base) +
                                       " number, found '" + std::string(1, line[i]) + "'");
                }
                token.value = token.value * base + d;
                if (token.value > largestNumber) {
                    return fail(start, "number does not fit in 32 bits");
                }
                ++i;
            }
            if (i == digitsStart) {
                return fail(i, "expected digits after '" +
                                   std::string(line.substr(start, i - start)) + "'");
            }
        } else if (c == '"') {
            token.kind = Token::Kind::String;
            const std::size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) {
                return fail(i, "expected a closing '\"'");
            }
            token.text = line.substr(i + 1, end - i - 1);
            i = end + 1;
        } else if (punctuation.find(c) != std::string_view::npos) {
            token.kind = Token::Kind::Punct;
            token.text = std::string(1, c);
            ++i;
        } else {
            return fail(i, "unexpected character '" + std::string(1, c) + "'");
        }
        out.tokens.push_back(std::move(token));
    }
    return out;
}

int registerNumber(const Token &token) {
    if (token.kind != Token::Kind::Name || token.text.size() < 2 || token.text.size() > 3 ||
        (token.text[0] != 'r' && token.text[0] != 'R')) {
        return -1;
    }
    int n = 0;
    for (std::size_t i = 1; i < token.text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(token.text[i]))) {
            return -1;
        }
        n = n * 10 + (token.text[i] - '0');
    }
    if (token.text.size() == 3 && token.text[1] == '0') {
        return -1;
    }
    return n < 16 ? n : -1;
}

bool isPunct(const Token &token, char c) {
    return token.kind == Token::Kind::Punct && token.text.size() == 1 && token.text[0] == c;
}

} // namespace gtasm
