// SPDX-License-Identifier: MIT
// The assembler: how each operand form is encoded, what the directives produce, the error
// message for each kind of mistake, and the gtasm tool's exit status and output file.
#include "sim-standin/asm/assembler.h"
#include "sim-standin/core/gtbin_reader.h"
#include "tests/sim-standin/check.h"
#include "tests/sim-standin/program_fixture.h"
#include "tests/support/temp_dir.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

struct EncodingCase {
    const char *name;
    const char *source; // the first instruction is checked
    gtbin::Instruction expected;
};

constexpr std::uint8_t none = gtbin::noRegister;

const std::vector<EncodingCase> encodingCases = {
    {"constant value", "mov r1, 5", {0x01, 1, 0, none, 5}},
    {"register value", "mov r1, r2", {0x01, 1, 0, 2, 0}},
    {"register plus constant", "mov r1, r2 + 3", {0x01, 1, 0, 2, 3}},
    {"register minus constant", "mov r1, r2 - 3", {0x01, 1, 0, 2, -3}},
    {"three operands", "add r1, r2, r15", {0x02, 1, 2, 15, 0}},
    {"label plus register address",
     "ldb r1, [t + r3]\n.data\n.byte 0, 0, 0, 0\nt: .byte 1",
     {0x30, 1, 0, 3, 4}},
    {"register address", "stw r5, [r6]", {0x33, 0, 5, 6, 0}},
    {"pixel operands", "pset r1, r2, 15", {0x42, 1, 2, none, 15}},
    {"compare and branch", "x: beq r1, r2, x", {0x23, 0, 1, 2, 0}},
    {"forward label", "jmp there\nnop\nthere: nop", {0x20, 0, 0, 0, 2}},
    {"unsigned 32-bit constant", "mov r1, 0xffffffff", {0x01, 1, 0, none, -1}},
    {"smallest 32-bit constant", "mov r1, -0x80000000", {0x01, 1, 0, none, INT32_MIN}},
    {"binary constant", "mov r1, 0b101", {0x01, 1, 0, none, 5}},
    {"constant expression", "mov r1, (2 + 3) * 4 % 7 - -1", {0x01, 1, 0, none, 7}},
    {"named constant", ".const N = 6\n.const M = N * 2\nmov r1, M", {0x01, 1, 0, none, 12}},
    {"register alias", ".alias x r7\nmov x, 1", {0x01, 7, 0, none, 1}},
    {"alias redefined", ".alias x r7\n.alias x r8\nmov x, x", {0x01, 8, 0, 8, 0}},
    {"mnemonics and registers in any case", "MOV R1, 1", {0x01, 1, 0, none, 1}},
    {"label and instruction on one line, comment",
     "top: wait 20 ; a comment",
     {0x61, 0, 0, none, 20}},
};

bool sameInstruction(const gtbin::Instruction &a, const gtbin::Instruction &b) {
    return a.op == b.op && a.a == b.a && a.b == b.b && a.c == b.c && a.imm == b.imm;
}

void testEncodings() {
    for (const EncodingCase &c : encodingCases) {
        const gtbin::Program program = programFrom(c.source);
        check::that(sameInstruction(program.code[0], c.expected), c.name);
    }
}

void testProgramLayout() {
    const gtbin::Program p = programFrom(".seed 0xdeadbeef\n.entry go\nnop\ngo: ldb r1, [b]\n"
                                         "wait 0\r\n.data\na: .word 0x01020304\n"
                                         "b: .pix \"f.0\"\n.space 2, 7\n.memory 100\n");
    check::equal(p.seed, 0xdeadbeefu, ".seed sets the seed");
    check::equal(p.entry, 1u, ".entry sets the entry point to a label");
    check::equal(p.code[1].imm, 4, "a data label is the byte offset of its data");
    const std::vector<std::uint8_t> data = {4, 3, 2, 1, 15, 0xff, 0, 7, 7};
    check::that(p.data == data, ".word is little-endian, .pix maps '.' to 255, .space fills");
    check::equal(p.memorySize, 100u, ".memory sets the memory size");
    check::equal(programFrom("nop\n.data\n.byte 1, 2").memorySize, 2u,
                 "memory defaults to the data size");
    const gtbin::Program defaults = programFrom("nop");
    check::that(defaults.entry == 0 && defaults.seed == 0, "entry and seed default to 0");
}

struct ErrorCase {
    const char *name;
    const char *source;
    const char *message; // the whole message must contain this
};

const std::vector<ErrorCase> errorCases = {
    {"unknown instruction", "  mvo r1, 2", "fixture:1:3: error: unknown instruction 'mvo'"},
    {"too few operands", "add r1, r2",
     "1:1: error: add expects register, register, value, found 2 operands"},
    {"too many operands", "ret r1", "1:1: error: ret expects no operands, found 1 operand"},
    {"number for a register", "mov 5, r1", "1:5: error: expected a register (r0..r15), found '5'"},
    {"register beyond r15", "mov r16, 1", "1:5: error: expected a register (r0..r15), found 'r16'"},
    {"unknown label", "jmp nowhere", "1:5: error: unknown name 'nowhere'"},
    {"register as a jump target", "jmp r1", "1:5: error: a register cannot be used here"},
    {"label defined twice", "a: nop\na: nop", "2:1: error: 'a' is already defined on line 1"},
    {"register as a label", "r1: nop", "1:1: error: 'r1' is a register"},
    {"stray character", "mov r1, $5", "1:9: error: unexpected character '$'"},
    {"bad hex digit", "mov r1, 0x1g", "1:12: error: expected a digit of a base-16 number"},
    {"number over 32 bits", "mov r1, 0x100000000", "1:9: error: number does not fit in 32 bits"},
    {"constant expression over 32 bits", "mov r1, 0xffffffff + 1", "does not fit in 32 bits"},
    {"constant used before it is defined", ".const A = B\n.const B = 1",
     "1:12: error: unknown name 'B' (names used here must be defined on an earlier line)"},
    {"division by zero in a constant", ".const A = 1 / 0",
     "1:14: error: division by zero in a constant expression"},
    {"missing closing parenthesis", "mov r1, (1 + 2", "1:15: error: expected ')'"},
    {"two values in one operand", "mov r1, 1 2",
     "1:11: error: expected an operator or the end of the operand, found '2'"},
    {"empty operand", "add r1, , r2", "1:9: error: expected an operand"},
    {"address without brackets", "ldb r1, r2", "1:9: error: expected a memory address in brackets"},
    {"constant address outside memory", "ldw r1, [w + 2]\n.data\nw: .word 0",
     "1:1: error: ldw: address 2 is outside the 4 bytes of memory"},
    {"byte out of range", ".data\n.byte 256", "2:7: error: byte value 256 is not -128..255"},
    {"unterminated string", ".data\n.pix \"12", "2:6: error: expected a closing '\"'"},
    {"bad level in .pix", ".data\n.pix \"1g\"", "2:8: error: expected a level 0..9 or a..f"},
    {"instruction in the data section", ".data\nnop", "2:1: error: instruction in the .data"},
    {"data in the code section", ".byte 1", "1:1: error: .byte outside the .data section"},
    {"unknown directive", ".org 5", "1:1: error: unknown directive '.org'"},
    {"memory smaller than the data", ".data\n.byte 1, 2\n.memory 1\n.code\nnop",
     "3:1: error: memory size 1 is smaller than the 2 bytes of data"},
    {"no instructions", "; nothing here", "error: the program has no instructions"},
};

void testErrors() {
    for (const ErrorCase &c : errorCases) {
        const gtasm::AssemblyResult r = gtasm::assemble(c.source, "fixture");
        const std::string first = r.errors.empty() ? "(no error)" : r.errors.front();
        check::that(!r.program && first.find(c.message) != std::string::npos,
                    std::string(c.name) + ": expected '" + c.message + "', got '" + first + "'");
    }
    const gtasm::AssemblyResult several = gtasm::assemble("mvo\nnop\nfoo r1\n", "f.gtasm");
    check::that(several.errors.size() == 2 && several.errors[0].starts_with("f.gtasm:1:1:") &&
                    several.errors[1].starts_with("f.gtasm:3:1:"),
                "every bad line is reported, each with its own position");
    std::string many;
    for (int i = 0; i < 100; ++i) {
        many += "bad\n";
    }
    check::that(gtasm::assemble(many, "f").errors.size() <= 21, "a flood of errors is cut short");
}

void testAcceptedByReader() {
    for (const EncodingCase &c : encodingCases) {
        const gtbin::Program program = programFrom(c.source);
        std::string problem;
        for (const gtbin::Instruction &ins : program.code) {
            problem += gtbin::checkInstruction(ins, static_cast<std::uint32_t>(program.code.size()),
                                               program.memorySize);
        }
        check::that(problem.empty(), std::string(c.name) + ": the reader accepts the output");
    }
}

// Runs gtasm; returns its exit status and its error output.
std::pair<int, std::string> runTool(const TempDir &dir, const std::string &arguments) {
    const std::string errors = dir.file("stderr.txt").string();
    const std::string command = std::string(GTASM_FILE) + " " + arguments + " 2>" + errors;
    const int status = std::system(command.c_str());
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(errors);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

std::size_t fileCount(const std::filesystem::path &dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(dir)) {
        ++n;
    }
    return n;
}

void writeText(const std::filesystem::path &path, const std::string &text) {
    std::ofstream(path) << text;
}

void testTool() {
    const TempDir dir;
    const std::filesystem::path out = dir.file("out.gtbin");
    writeText(dir.file("good.gtasm"), "loop: wait 20\njmp loop\n");
    writeText(dir.file("bad.gtasm"), "nop\nmov r1,\n");

    auto [status, errors] = runTool(dir, dir.file("good.gtasm").string() + " " + out.string());
    std::ifstream in(out, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    check::that(status == 0 && errors.empty() && gtbin::parseGtbin(bytes).program.has_value(),
                "gtasm writes a file the reader accepts");
    std::filesystem::remove(out);

    const std::size_t before = fileCount(dir.path());
    std::tie(status, errors) = runTool(dir, dir.file("bad.gtasm").string() + " " + out.string());
    check::equal(status, 1, "gtasm exits with 1 on an error");
    check::that(errors.find("bad.gtasm:2:8: error: expected an operand") != std::string::npos,
                "gtasm names file, line and column: " + errors);
    check::that(!std::filesystem::exists(out) && fileCount(dir.path()) == before,
                "a failed run leaves no output and no temporary file");

    std::tie(status, errors) =
        runTool(dir, dir.file("missing.gtasm").string() + " " + out.string());
    check::that(status == 1 && !std::filesystem::exists(out), "a missing source fails cleanly");
    std::tie(status, errors) =
        runTool(dir, dir.file("good.gtasm").string() + " " + dir.file("no/such/dir/x").string());
    check::that(status == 1 && fileCount(dir.path()) == before,
                "an output folder that does not exist fails cleanly: " + errors);
    std::tie(status, errors) = runTool(dir, "");
    check::that(status == 1 && errors.find("usage") != std::string::npos,
                "gtasm without arguments prints its usage");
}

} // namespace

int main() {
    testEncodings();
    testProgramLayout();
    testErrors();
    testAcceptedByReader();
    testTool();
    return check::finish();
}
