// SPDX-License-Identifier: MIT
// A recursive-descent evaluator over one operand's tokens.
#include "standins/sim-standin/asm/expression.h"

namespace gtasm {

namespace {

// Far beyond any 32-bit value, yet small enough that no step overflows 64 bits.
constexpr std::int64_t limit = std::int64_t{1} << 40;

class Evaluator {
  public:
    Evaluator(std::span<const Token> tokens, const SymbolLookup &lookup, int endColumn,
              const std::string &hint)
        : tokens_(tokens), lookup_(lookup), endColumn_(endColumn), hint_(hint) {}

    ExprResult run() {
        std::optional<std::int64_t> v = sum();
        if (v && pos_ < tokens_.size()) {
            fail(tokens_[pos_].column, "expected an operator or the end of the operand, found '" +
                                           describe(tokens_[pos_]) + "'");
            v.reset();
        }
        if (!v) {
            return {std::nullopt, error_, column_};
        }
        return {v, {}, 0};
    }

  private:
    static std::string describe(const Token &t) {
        return t.kind == Token::Kind::Number ? std::to_string(t.value) : t.text;
    }

    std::nullopt_t fail(int column, std::string message) {
        if (error_.empty()) {
            error_ = std::move(message);
            column_ = column;
        }
        return std::nullopt;
    }

    std::optional<std::int64_t> checked(std::int64_t v, int column) {
        if (v > limit || v < -limit) {
            return fail(column, "value is too large");
        }
        return v;
    }

    bool peek(char c) const { return pos_ < tokens_.size() && isPunct(tokens_[pos_], c); }

    std::optional<std::int64_t> sum() {
        std::optional<std::int64_t> left = product();
        while (left && (peek('+') || peek('-'))) {
            const Token &op = tokens_[pos_++];
            const std::optional<std::int64_t> right = product();
            if (!right) {
                return std::nullopt;
            }
            left = checked(op.text == "+" ? *left + *right : *left - *right, op.column);
        }
        return left;
    }

    std::optional<std::int64_t> product() {
        std::optional<std::int64_t> left = unary();
        while (left && (peek('*') || peek('/') || peek('%'))) {
            const Token &op = tokens_[pos_++];
            const std::optional<std::int64_t> right = unary();
            if (!right) {
                return std::nullopt;
            }
            if (op.text == "*") {
                left = checked(*left * *right, op.column);
            } else if (*right == 0) {
                return fail(op.column, "division by zero in a constant expression");
            } else {
                left = op.text == "/" ? *left / *right : *left % *right;
            }
        }
        return left;
    }

    std::optional<std::int64_t> unary() {
        if (peek('-')) {
            ++pos_;
            const std::optional<std::int64_t> v = unary();
            return v ? std::optional<std::int64_t>(-*v) : std::nullopt;
        }
        if (peek('+')) {
            ++pos_;
            return unary();
        }
        return primary();
    }

    std::optional<std::int64_t> primary() {
        if (pos_ >= tokens_.size()) {
            return fail(endColumn_, "expected a value");
        }
        const Token &t = tokens_[pos_++];
        if (t.kind == Token::Kind::Number) {
            return t.value;
        }
        if (isPunct(t, '(')) {
            const std::optional<std::int64_t> v = sum();
            if (!v) {
                return std::nullopt;
            }
            if (!peek(')')) {
                return fail(pos_ < tokens_.size() ? tokens_[pos_].column : endColumn_,
                            "expected ')'");
            }
            ++pos_;
            return v;
        }
        if (t.kind == Token::Kind::Name) {
            if (registerNumber(t) >= 0) {
                return fail(t.column, "a register cannot be used here, expected a constant");
            }
            if (std::optional<std::int64_t> v = lookup_(t.text)) {
                return v;
            }
            return fail(t.column, "unknown name '" + t.text + "'" + hint_);
        }
        return fail(t.column, "expected a value, found '" + describe(t) + "'");
    }

    std::span<const Token> tokens_;
    const SymbolLookup &lookup_;
    int endColumn_;
    const std::string &hint_;
    std::size_t pos_ = 0;
    std::string error_;
    int column_ = 0;
};

} // namespace

ExprResult evaluate(std::span<const Token> tokens, const SymbolLookup &lookup, int endColumn,
                    const std::string &unknownHint) {
    return Evaluator(tokens, lookup, endColumn, unknownHint).run();
}

} // namespace gtasm
