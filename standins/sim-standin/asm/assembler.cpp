// SPDX-License-Identifier: MIT
// The two passes of the assembler: the first reads every line, places labels and evaluates
// constants; the second evaluates operands and data, now that every label is known.
#include "standins/sim-standin/asm/assembler.h"

#include "standins/sim-standin/asm/expression.h"
#include "standins/sim-standin/asm/tokenizer.h"
#include "standins/sim-standin/core/gtbin_reader.h"
#include "standins/sim-standin/core/opcodes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace gtasm {

namespace {

using gtbin::Operand;
using Group = std::span<const Token>;

// Turns assembly text into a program, or into a list of located error messages. Each line is
// tokenized and either takes effect at once, as sections, constants, aliases and the seed do, or
// is kept as a statement for the second pass. The first pass only counts instructions and data
// bytes, and labels take their values from those counts, so the second pass must append exactly
// what was counted, in the same order. The second pass starts only if the first found no errors. A
// program is handed out only when the error list is empty at the end.
constexpr std::size_t maxErrors = 20;
// Together the limits accept a 32-bit word written as signed or unsigned, so -1 and 4294967295 are
// both allowed and give the same bits.
constexpr std::int64_t minWord = -(std::int64_t{1} << 31);
constexpr std::int64_t maxWord = 0xFFFFFFFF;

enum class Directive : std::uint8_t {
    Code,
    Data,
    Const,
    Alias,
    Byte,
    Word,
    Pix,
    Space,
    Memory,
    Seed,
    Entry
};

struct DirectiveInfo {
    std::string_view name;
    Directive directive;
};

// Names must be in lower case here, since findDirective lowers the name it looks for and then
// compares exactly.
constexpr std::array<DirectiveInfo, 11> directives = {{
    {".code", Directive::Code},
    {".data", Directive::Data},
    {".const", Directive::Const},
    {".alias", Directive::Alias},
    {".byte", Directive::Byte},
    {".word", Directive::Word},
    {".pix", Directive::Pix},
    {".space", Directive::Space},
    {".memory", Directive::Memory},
    {".seed", Directive::Seed},
    {".entry", Directive::Entry},
}};

std::string lower(std::string_view s) {
    std::string out(s);
    // The character passes through unsigned char because std::tolower is undefined for negative
    // values other than EOF.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The result points into the constant table, so it stays valid; null means that the name is
// unknown.
const DirectiveInfo *findDirective(std::string_view name) {
    const std::string key = lower(name);
    const auto it = std::find_if(directives.begin(), directives.end(),
                                 [&](const DirectiveInfo &d) { return d.name == key; });
    return it == directives.end() ? nullptr : &*it;
}

// These words appear only in the message about a wrong operand count, where encodeInstruction
// joins them into the expected form.
std::string_view operandWord(Operand kind) {
    switch (kind) {
    case Operand::DstA:
    case Operand::SrcA:
    case Operand::SrcB:
    case Operand::SrcC:
        return "register";
    case Operand::Value:
        return "value";
    case Operand::Address:
        return "[address]";
    case Operand::Target:
        return "label";
    case Operand::Unused:
        break;
    }
    return "";
}

// Builds a message from its pieces front to back. GCC 12 at -O3 gives a false -Wrestrict
// warning for "literal" + std::string, which prepends into the temporary string.
std::string joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const std::string_view piece : pieces) {
        text += piece;
    }
    return text;
}

// A number is shown in decimal from its value, whatever way it was typed.
std::string describe(const Token &t) {
    return t.kind == Token::Kind::Number ? std::to_string(t.value) : t.text;
}

// Gives the column just past the last token, where a missing operand is reported. A string's text
// lacks its two quotes, so \"0f8\" starting at column 6 ends at 6 + 3 + 2 = 11. A number counts as
// one character wide.
int endColumnOf(const std::vector<Token> &tokens, int fallback) {
    if (tokens.empty()) {
        return fallback;
    }
    const Token &last = tokens.back();
    const std::size_t length = last.kind == Token::Kind::Number ? 1 : last.text.size();
    return last.column + static_cast<int>(length) + (last.kind == Token::Kind::String ? 2 : 0);
}

// Labels and constants share one table. The value is an instruction index for a code label, a byte
// offset for a data label, and the evaluated number for a constant; the line serves the message
// about a second definition.
struct Symbol {
    std::int64_t value = 0;
    int line = 0;
};

// A line kept for the second pass. A non-null op marks an instruction, and directive then has no
// meaning. The operands already have their aliases replaced by register names, and operand groups
// are views into this vector, so the statement must outlive them.
struct Statement {
    int line = 0;
    Token head;
    const gtbin::OpInfo *op = nullptr;
    Directive directive = Directive::Code;
    std::vector<Token> operands;
    int endColumn = 0;
};

// Holds the state of a single assembly. run moves the program and the errors out at the end, so an
// object is good for one run.
class Assembler {
  public:
    explicit Assembler(std::string fileName) : file_(std::move(fileName)) {}

    AssemblyResult run(std::string_view source);

  private:
    bool error(int line, int column, const std::string &message);
    bool tooManyErrors() const { return errors_.size() >= maxErrors; }
    std::optional<std::int64_t> lookup(const std::string &name) const;
    bool checkNewName(int line, const Token &name);

    void firstPass(int line, std::string_view text);
    void placeDirective(Statement &st);
    std::optional<std::int64_t> evaluateNow(const Statement &st, Group group);
    std::optional<std::int64_t> evaluateLater(const Statement &st, Group group);
    std::optional<std::vector<Group>> splitOperands(const Statement &st);

    void secondPass(const Statement &st);
    void encodeInstruction(const Statement &st);
    bool encodeOperand(const Statement &st, Operand kind, Group group, gtbin::Instruction &ins);
    std::optional<std::pair<std::uint8_t, std::int32_t>> parseValue(const Statement &st,
                                                                    Group group);
    std::optional<std::uint8_t> parseRegister(const Statement &st, Group group);
    void emitData(const Statement &st);
    void finish();

    std::string file_;
    std::vector<std::string> errors_;
    std::map<std::string, Symbol> symbols_;
    // Kept disjoint from symbols_: checkNewName refuses a symbol that is an alias, and .alias
    // refuses a name that is a symbol.
    std::map<std::string, int> aliases_;
    std::vector<Statement> statements_;
    bool inData_ = false;
    // The index of the next instruction while the first pass runs, and the total number of
    // instructions during the second, where it bounds jump targets and the entry point.
    std::uint32_t codeCount_ = 0;
    // The offset of the next data byte in the first pass. It is signed and 64 bits wide so that it
    // can be compared directly with symbol values and with the size limits.
    std::int64_t dataSize_ = 0;
    // Empty unless the source has a .memory directive; the size of the data is then used instead.
    std::optional<std::int64_t> memorySize_;
    gtbin::Program program_;
};

// The result is always false, so that a function returning bool can report and fail in one
// statement. Messages past the limit are dropped.
bool Assembler::error(int line, int column, const std::string &message) {
    if (errors_.size() < maxErrors) {
        errors_.push_back(file_ + ":" + std::to_string(line) + ":" + std::to_string(column) +
                          ": error: " + message);
    }
    return false;
}

std::optional<std::int64_t> Assembler::lookup(const std::string &name) const {
    const auto it = symbols_.find(name);
    return it == symbols_.end() ? std::nullopt : std::optional<std::int64_t>(it->second.value);
}

// Guards new labels and constants. Because a taken name is refused, a symbol keeps its value once
// set, and an expression evaluated in both passes gives the same result.
bool Assembler::checkNewName(int line, const Token &name) {
    if (name.kind != Token::Kind::Name || name.text[0] == '.') {
        return error(line, name.column, "expected a name, found '" + describe(name) + "'");
    }
    if (registerNumber(name) >= 0) {
        return error(line, name.column, "'" + name.text + "' is a register, not a free name");
    }
    if (aliases_.contains(name.text)) {
        return error(line, name.column, "'" + name.text + "' is already a register alias");
    }
    if (const auto it = symbols_.find(name.text); it != symbols_.end()) {
        return error(line, name.column,
                     "'" + name.text + "' is already defined on line " +
                         std::to_string(it->second.line));
    }
    return true;
}

AssemblyResult Assembler::run(std::string_view source) {
    int line = 0;
    std::size_t start = 0;
    // The test is <= so that a last line without a newline is still read. Text ending in a newline
    // yields one more empty line, which does nothing.
    while (start <= source.size() && !tooManyErrors()) {
        std::size_t end = source.find('\n', start);
        if (end == std::string_view::npos) {
            end = source.size();
        }
        std::string_view text = source.substr(start, end - start);
        // Files with CRLF line ends leave a carriage return that is not part of the statement.
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
        firstPass(++line, text);
        start = end + 1;
    }
    if (errors_.empty()) {
        // This must be set before the second pass, because checkInstruction is given the memory
        // size for every instruction.
        program_.memorySize = static_cast<std::uint32_t>(memorySize_.value_or(dataSize_));
        for (const Statement &st : statements_) {
            if (tooManyErrors()) {
                break;
            }
            secondPass(st);
        }
    }
    // The second pass may have added errors, so the list is tested again, and once more after
    // finish, which can report one itself.
    if (errors_.empty()) {
        finish();
    }
    AssemblyResult result;
    if (errors_.empty()) {
        result.program = std::move(program_);
    } else {
        if (tooManyErrors()) {
            errors_.push_back(file_ + ": too many errors, stopped");
        }
        result.errors = std::move(errors_);
    }
    return result;
}

// Handles one line: first its labels, then one instruction or directive. An error ends the work on
// the statement but not on the source, so that later lines are reported too.
void Assembler::firstPass(int line, std::string_view text) {
    TokenizedLine tokenized = tokenizeLine(text);
    if (!tokenized.error.empty()) {
        error(line, tokenized.errorColumn, tokenized.error);
        return;
    }
    std::vector<Token> &tokens = tokenized.tokens;
    std::size_t i = 0;
    // Several labels may stand before one statement, and a line may hold labels alone. A refused
    // label is reported and skipped, and the rest of the line is still read.
    while (i + 1 < tokens.size() && tokens[i].kind == Token::Kind::Name &&
           isPunct(tokens[i + 1], ':')) {
        if (checkNewName(line, tokens[i])) {
            // The label takes the current count of its section, which is the place of whatever
            // comes next there, even if that is on a later line.
            symbols_[tokens[i].text] = {inData_ ? dataSize_ : std::int64_t{codeCount_}, line};
        }
        i += 2;
    }
    if (i == tokens.size()) {
        return;
    }
    Statement st;
    st.line = line;
    st.head = tokens[i];
    st.endColumn = endColumnOf(tokens, st.head.column);
    if (st.head.kind != Token::Kind::Name) {
        error(line, st.head.column,
              "expected an instruction, a directive or a label, found '" + describe(st.head) + "'");
        return;
    }
    // The name an .alias defines is not itself replaced, so that an alias can be redefined.
    const bool definesAlias = lower(st.head.text) == ".alias";
    // Aliases are replaced while reading, so an alias acts only on lines after its definition.
    // After \".alias ship r5\", the operand ship becomes r5 but keeps its column. In \".alias ship
    // r6\" the first operand is left alone, since it would otherwise turn into r5 and be refused
    // as a name.
    for (std::size_t k = i + 1; k < tokens.size(); ++k) {
        Token t = tokens[k];
        if (const auto alias = aliases_.find(t.text); t.kind == Token::Kind::Name &&
                                                      alias != aliases_.end() &&
                                                      !(definesAlias && k == i + 1)) {
            t.text = joined({"r", std::to_string(alias->second)});
        }
        st.operands.push_back(std::move(t));
    }
    if (st.head.text[0] == '.') {
        const DirectiveInfo *info = findDirective(st.head.text);
        if (info == nullptr) {
            error(line, st.head.column, "unknown directive '" + st.head.text + "'");
            return;
        }
        st.directive = info->directive;
        placeDirective(st);
        return;
    }
    st.op = gtbin::findOp(lower(st.head.text));
    if (st.op == nullptr) {
        error(line, st.head.column,
              "unknown instruction '" + st.head.text + "' (a label needs a ':' after it)");
        return;
    }
    if (inData_) {
        error(line, st.head.column, "instruction in the .data section, expected .code first");
        return;
    }
    // Tested before counting, so codeCount_ cannot pass the limit.
    if (codeCount_ == gtbin::maxInstructions) {
        error(line, st.head.column,
              "more than " + std::to_string(gtbin::maxInstructions) + " instructions");
        return;
    }
    // Counted before the operands are looked at, so later labels do not depend on whether this
    // instruction encodes.
    ++codeCount_;
    statements_.push_back(std::move(st));
}

// Cuts the operands at commas outside brackets, so \"a, (b, c)\" gives two groups. No operands
// give an empty list, while nullopt means that an error was already reported. A returned group has
// at least one token, which is why callers may read group[0] unchecked.
std::optional<std::vector<Group>> Assembler::splitOperands(const Statement &st) {
    std::vector<Group> groups;
    if (st.operands.empty()) {
        return groups;
    }
    int depth = 0;
    std::size_t start = 0;
    const Group all(st.operands);
    // The loop goes one step past the last token to close the final group. For \"1,\" the comma
    // closes the first group and sets start to 2; at the end k is also 2, so the missing operand
    // is reported.
    for (std::size_t k = 0; k <= all.size(); ++k) {
        const bool atEnd = k == all.size();
        if (!atEnd && (isPunct(all[k], '(') || isPunct(all[k], '['))) {
            ++depth;
        } else if (!atEnd && (isPunct(all[k], ')') || isPunct(all[k], ']'))) {
            --depth;
        }
        if (atEnd || (depth == 0 && isPunct(all[k], ','))) {
            if (k == start) {
                error(st.line, atEnd ? st.endColumn : all[k].column, "expected an operand");
                return std::nullopt;
            }
            groups.push_back(all.subspan(start, k - start));
            start = k + 1;
        }
    }
    return groups;
}

// For values that the first pass itself needs. The symbol table is still filling up, so the extra
// hint tells the user why a name defined further down is not found.
std::optional<std::int64_t> Assembler::evaluateNow(const Statement &st, Group group) {
    const auto found = [this](const std::string &name) { return lookup(name); };
    const ExprResult r = evaluate(group, found, st.endColumn,
                                  " (names used here must be defined on an earlier line)");
    if (!r.value) {
        error(st.line, r.column, r.error);
    }
    return r.value;
}

// Used in the second pass, when the symbol table is complete and forward references work. As in
// evaluateNow, nullopt means that the error has been reported.
std::optional<std::int64_t> Assembler::evaluateLater(const Statement &st, Group group) {
    const auto found = [this](const std::string &name) { return lookup(name); };
    const ExprResult r = evaluate(group, found, st.endColumn);
    if (!r.value) {
        error(st.line, r.column, r.error);
    }
    return r.value;
}

// Carries out a directive in the first pass, or moves the statement into statements_ when it needs
// the second. The statement must not be used after that move.
void Assembler::placeDirective(Statement &st) {
    const int line = st.line;
    const auto expectCount = [&](std::size_t n, std::size_t got, const char *form) {
        if (n == got) {
            return true;
        }
        return error(line, st.head.column, st.head.text + " expects " + form);
    };
    switch (st.directive) {
    case Directive::Code:
    case Directive::Data:
        if (expectCount(0, st.operands.size(), "no operands")) {
            // Switching sections resets neither count, so a second .data block continues where the
            // first stopped.
            inData_ = st.directive == Directive::Data;
        }
        return;
    case Directive::Const: {
        if (st.operands.size() < 3 || !isPunct(st.operands[1], '=')) {
            error(line, st.head.column, ".const expects NAME = value");
            return;
        }
        if (!checkNewName(line, st.operands[0])) {
            return;
        }
        // The symbol is stored after its value is known, so a constant cannot refer to itself.
        if (const auto v = evaluateNow(st, Group(st.operands).subspan(2))) {
            symbols_[st.operands[0].text] = {*v, line};
        }
        return;
    }
    case Directive::Alias: {
        if (!expectCount(2, st.operands.size(), "NAME REGISTER")) {
            return;
        }
        const Token &name = st.operands[0];
        const int reg = registerNumber(st.operands[1]);
        if (reg < 0) {
            error(line, st.operands[1].column,
                  "expected a register (r0..r15), found '" + describe(st.operands[1]) + "'");
            return;
        }
        // An existing alias is not refused here, which is what lets a later line give the same
        // name another register.
        if (name.kind != Token::Kind::Name || name.text[0] == '.' || registerNumber(name) >= 0 ||
            symbols_.contains(name.text)) {
            error(line, name.column, joined({"'", describe(name), "' cannot name a register"}));
            return;
        }
        aliases_[name.text] = reg;
        return;
    }
    case Directive::Memory:
    case Directive::Seed: {
        const auto groups = splitOperands(st);
        if (!groups || !expectCount(1, groups->size(), "one value")) {
            return;
        }
        const auto v = evaluateNow(st, (*groups)[0]);
        if (!v) {
            return;
        }
        if (st.directive == Directive::Seed) {
            if (*v < minWord || *v > maxWord) {
                error(line, (*groups)[0][0].column, "seed does not fit in 32 bits");
                return;
            }
            // Negative seeds wrap to 32 bits: -1 becomes 4294967295. A later .seed replaces an
            // earlier one.
            program_.seed = static_cast<std::uint32_t>(*v);
        } else if (*v < 0 || *v > gtbin::maxMemory) {
            error(line, (*groups)[0][0].column,
                  "memory size must be 0.." + std::to_string(gtbin::maxMemory));
            return;
        } else {
            memorySize_ = *v;
            // Kept because data may still follow this line; only the second pass can compare the
            // size with the full amount of data.
            statements_.push_back(std::move(st));
        }
        return;
    }
    case Directive::Entry:
        // Kept unevaluated, since the entry label may be defined further down.
        statements_.push_back(std::move(st));
        return;
    case Directive::Byte:
    case Directive::Word:
    case Directive::Pix:
    case Directive::Space:
        break;
    }
    if (!inData_) {
        error(line, st.head.column, st.head.text + " outside the .data section");
        return;
    }
    const auto groups = splitOperands(st);
    if (!groups) {
        return;
    }
    if (groups->empty()) {
        error(line, st.endColumn, "expected a value after " + st.head.text);
        return;
    }
    // This size must equal the number of bytes emitData later appends for the same statement, or
    // the labels after it would point to the wrong bytes. For example, \".word 1, 2\" counts 8
    // here and writes two words of 4 bytes there.
    std::int64_t size = 0;
    switch (st.directive) {
    case Directive::Byte:
        size = static_cast<std::int64_t>(groups->size());
        break;
    case Directive::Word:
        size = 4 * static_cast<std::int64_t>(groups->size());
        break;
    case Directive::Pix:
        for (Group g : *groups) {
            if (g.size() != 1 || g[0].kind != Token::Kind::String) {
                error(line, g[0].column, "expected a string of levels like \"0f8.\"");
                return;
            }
            // Each character is one byte of data, the '.' included, so \"0f8.\" takes 4.
            size += static_cast<std::int64_t>(g[0].text.size());
        }
        break;
    default: {
        if (groups->size() > 2) {
            error(line, (*groups)[2][0].column, ".space expects a count and an optional fill");
            return;
        }
        // The count moves the labels that follow, so it must be known now. The fill value changes
        // no position and waits for the second pass, where it may use later labels.
        const auto count = evaluateNow(st, (*groups)[0]);
        if (!count) {
            return;
        }
        if (*count < 0 || *count > gtbin::maxMemory) {
            error(line, (*groups)[0][0].column,
                  ".space count must be 0.." + std::to_string(gtbin::maxMemory));
            return;
        }
        size = *count;
    }
    }
    // Checked before adding, so dataSize_ stays within the limit and can be converted to 32 bits
    // in run.
    if (dataSize_ + size > gtbin::maxMemory) {
        error(line, st.head.column,
              "data grows beyond " + std::to_string(gtbin::maxMemory) + " bytes");
        return;
    }
    dataSize_ += size;
    statements_.push_back(std::move(st));
}

void Assembler::secondPass(const Statement &st) {
    if (st.op != nullptr) {
        encodeInstruction(st);
        return;
    }
    switch (st.directive) {
    case Directive::Memory:
        // memorySize_ has a value here, because a .memory statement is kept only after setting it.
        if (*memorySize_ < dataSize_) {
            error(st.line, st.head.column,
                  "memory size " + std::to_string(*memorySize_) + " is smaller than the " +
                      std::to_string(dataSize_) + " bytes of data");
        }
        return;
    case Directive::Entry: {
        const auto groups = splitOperands(st);
        if (!groups || groups->size() != 1) {
            error(st.line, st.head.column, ".entry expects one label");
            return;
        }
        const auto v = evaluateLater(st, (*groups)[0]);
        // With 10 instructions the valid entries are 0 to 9; a code label after the last
        // instruction has the value 10 and is refused.
        if (v && (*v < 0 || *v >= codeCount_)) {
            error(st.line, (*groups)[0][0].column, "entry point is not an instruction");
        } else if (v) {
            program_.entry = static_cast<std::uint32_t>(*v);
        }
        return;
    }
    case Directive::Byte:
    case Directive::Word:
    case Directive::Pix:
    case Directive::Space:
        emitData(st);
        return;
    default:
        return;
    }
}

// Exactly one token is accepted, so \"r1 + 4\" fails where a plain register is wanted.
std::optional<std::uint8_t> Assembler::parseRegister(const Statement &st, Group group) {
    const int reg = registerNumber(group[0]);
    if (group.size() != 1 || reg < 0) {
        error(st.line, group[0].column,
              "expected a register (r0..r15), found '" + describe(group[0]) + "'");
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(reg);
}

// Splits an operand into an optional register and a constant. It takes a register alone, a
// register followed by + or - and an expression, an expression followed by + and a register, or an
// expression alone. Without a register the first part is noRegister; without an expression the
// second is 0.
std::optional<std::pair<std::uint8_t, std::int32_t>> Assembler::parseValue(const Statement &st,
                                                                           Group group) {
    std::uint8_t reg = gtbin::noRegister;
    Group expr = group;
    if (const int first = registerNumber(group[0]); first >= 0) {
        reg = static_cast<std::uint8_t>(first);
        // The sign stays with the expression, so \"r1 - 4\" leaves \"- 4\" and yields register 1
        // with -4.
        expr = group.subspan(1);
        if (!expr.empty() && !isPunct(expr[0], '+') && !isPunct(expr[0], '-')) {
            error(st.line, expr[0].column, "expected '+' or '-' after the register");
            return std::nullopt;
        }
    } else if (group.size() >= 3 && registerNumber(group.back()) >= 0 &&
               isPunct(group[group.size() - 2], '+')) {
        // The register stands last, as in \"label + r2\", and both it and the '+' before it are
        // cut off.
        reg = static_cast<std::uint8_t>(registerNumber(group.back()));
        expr = group.first(group.size() - 2);
    }
    std::int64_t value = 0;
    if (!expr.empty()) {
        const auto v = evaluateLater(st, expr);
        if (!v) {
            return std::nullopt;
        }
        if (*v < minWord || *v > maxWord) {
            error(st.line, expr[0].column,
                  "value " + std::to_string(*v) + " does not fit in 32 bits");
            return std::nullopt;
        }
        value = *v;
    }
    // Going through the unsigned type keeps the low 32 bits, so 4294967295 is stored as -1.
    return std::pair{reg, static_cast<std::int32_t>(static_cast<std::uint32_t>(value))};
}

// Writes one operand into the instruction. DstA and SrcA both fill a, SrcB fills b, and SrcC fills
// c. A value or address uses c for its register and imm for its constant, so it cannot share an
// instruction with SrcC; a target also uses imm.
bool Assembler::encodeOperand(const Statement &st, Operand kind, Group group,
                              gtbin::Instruction &ins) {
    switch (kind) {
    case Operand::DstA:
    case Operand::SrcA:
    case Operand::SrcB:
    case Operand::SrcC: {
        const auto reg = parseRegister(st, group);
        if (!reg) {
            return false;
        }
        (kind == Operand::SrcB ? ins.b : kind == Operand::SrcC ? ins.c : ins.a) = *reg;
        return true;
    }
    case Operand::Address:
        if (!isPunct(group.front(), '[') || !isPunct(group.back(), ']') || group.size() < 3) {
            return error(st.line, group[0].column,
                         "expected a memory address in brackets, like [label] or [r1 + 4]");
        }
        // At least three tokens were required, so something is left between the brackets for
        // parseValue, which reads the first token unchecked.
        group = group.subspan(1, group.size() - 2);
        [[fallthrough]];
    case Operand::Value: {
        const auto value = parseValue(st, group);
        if (!value) {
            return false;
        }
        ins.c = value->first;
        ins.imm = value->second;
        return true;
    }
    case Operand::Target: {
        const auto v = evaluateLater(st, group);
        if (!v) {
            return false;
        }
        // The bound is the count from the first pass, not the code encoded so far, so jumps
        // forward are accepted.
        if (*v < 0 || *v >= codeCount_) {
            return error(st.line, group[0].column,
                         "jump target " + std::to_string(*v) + " is not an instruction");
        }
        ins.imm = static_cast<std::int32_t>(*v);
        return true;
    }
    case Operand::Unused:
        break;
    }
    return true;
}

void Assembler::encodeInstruction(const Statement &st) {
    const gtbin::OpInfo &op = *st.op;
    std::size_t wanted = 0;
    std::string form;
    // Counts the operands in use and builds the text of the expected form in one go. The loop
    // further down takes the first wanted entries, so an op's unused slots must come after its
    // used ones.
    for (Operand kind : op.operands) {
        if (kind != Operand::Unused) {
            form += (wanted++ == 0 ? "" : ", ") + std::string(operandWord(kind));
        }
    }
    gtbin::Instruction ins;
    ins.op = static_cast<std::uint8_t>(op.op);
    const auto groups = splitOperands(st);
    if (!groups) {
        return;
    }
    if (groups->size() != wanted) {
        error(st.line, st.head.column,
              std::string(op.name) + " expects " +
                  (wanted == 0 ? std::string("no operands") : form) + ", found " +
                  std::to_string(groups->size()) + " operand" + (groups->size() == 1 ? "" : "s"));
        return;
    }
    for (std::size_t k = 0; k < wanted; ++k) {
        if (!encodeOperand(st, op.operands[k], (*groups)[k], ins)) {
            return;
        }
    }
    // The fields are checked together once they are all filled in, against the final instruction
    // count and memory size.
    const std::string problem = gtbin::checkInstruction(ins, codeCount_, program_.memorySize);
    if (!problem.empty()) {
        error(st.line, st.head.column, problem);
        return;
    }
    program_.code.push_back(ins);
}

// Appends the bytes of one data statement. The first pass already split the same operands without
// error, so groups has a value here. A bad value is reported and a byte is still written, so that
// the remaining values are checked too; the error keeps the program from being returned.
void Assembler::emitData(const Statement &st) {
    const auto groups = splitOperands(st);
    std::vector<std::uint8_t> &out = program_.data;
    const auto byteValue = [&](Group g) -> std::optional<std::uint8_t> {
        const auto v = evaluateLater(st, g);
        // Signed and unsigned bytes are both accepted: -1 and 255 each store 0xFF.
        if (v && (*v < -128 || *v > 255)) {
            error(st.line, g[0].column, "byte value " + std::to_string(*v) + " is not -128..255");
            return std::nullopt;
        }
        return v ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*v)) : std::nullopt;
    };
    switch (st.directive) {
    case Directive::Byte:
        for (Group g : *groups) {
            out.push_back(byteValue(g).value_or(0));
        }
        return;
    case Directive::Word:
        for (Group g : *groups) {
            const auto v = evaluateLater(st, g);
            if (v && (*v < minWord || *v > maxWord)) {
                error(st.line, g[0].column, "value does not fit in 32 bits");
            }
            const auto word = static_cast<std::uint32_t>(v.value_or(0));
            for (int i = 0; i < 4; ++i) {
                // Words are stored low byte first: 0x01020304 becomes 04 03 02 01.
                out.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
            }
        }
        return;
    case Directive::Pix:
        for (Group g : *groups) {
            for (std::size_t k = 0; k < g[0].text.size(); ++k) {
                const char c = g[0].text[k];
                // Hex digits of either case give 0 to 15, so 0xFF is free to stand for
                // transparent. Other characters also get 0xFF, and the next test lets only '.'
                // through without an error.
                const int v = std::isxdigit(static_cast<unsigned char>(c))
                                  ? std::stoi(std::string(1, c), nullptr, 16)
                                  : 0xFF;
                if (c != '.' && v == 0xFF) {
                    // The extra 1 steps over the opening quote, so the column is that of the
                    // character itself.
                    error(st.line, g[0].column + 1 + static_cast<int>(k),
                          "expected a level 0..9 or a..f, or '.' for transparent");
                }
                out.push_back(static_cast<std::uint8_t>(v));
            }
        }
        return;
    case Directive::Space: {
        // Names cannot be redefined, so this gives the same count that the first pass added to
        // dataSize_.
        const std::int64_t count = evaluateLater(st, (*groups)[0]).value_or(0);
        const std::uint8_t fill = groups->size() == 2 ? byteValue((*groups)[1]).value_or(0) : 0;
        out.insert(out.end(), static_cast<std::size_t>(count), fill);
        return;
    }
    default:
        return;
    }
}

void Assembler::finish() {
    if (program_.code.empty()) {
        error(1, 1, "the program has no instructions");
        return;
    }
    program_.memorySize = std::max<std::uint32_t>(program_.memorySize,
                                                  static_cast<std::uint32_t>(program_.data.size()));
}

} // namespace

// A new Assembler for each call means that no labels, aliases or errors carry over from one source
// to the next.
AssemblyResult assemble(std::string_view source, const std::string &fileName) {
    return Assembler(fileName).run(source);
}

} // namespace gtasm
