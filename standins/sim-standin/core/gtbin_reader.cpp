// SPDX-License-Identifier: MIT
// Reads and validates gtbin files.
#include "standins/sim-standin/core/gtbin_reader.h"

#include "standins/sim-standin/core/file_bytes.h"
#include "standins/sim-standin/core/opcodes.h"

#include <algorithm>
#include <vector>

namespace gtbin {

namespace {

// Builds the value low byte first, so the bytes 34 12 (hex) give 0x1234. There is no length check
// here: both bytes must lie inside the span, which parseGtbin ensures by testing the header length
// first.
std::uint16_t get16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Each byte is widened to unsigned before its shift. Without that, a top byte of 0x80 or more
// would be shifted into the sign bit of an int.
std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Leaves the program empty, which is how callers tell a refusal from a result.
ReadResult refuse(std::string why) {
    return {std::nullopt, std::move(why)};
}

// A source field may hold 0..16, where 16 stands for no register, but a destination stops at 15.
// The machine keeps a zero in slot 16, and an instruction that wrote there would change what every
// operand without a register reads.
std::string checkRegister(std::uint8_t reg, Operand kind, char field) {
    const int limit = kind == Operand::DstA ? registerCount - 1 : noRegister;
    if (reg > limit) {
        return std::string("register field ") + field + " is " + std::to_string(reg) +
               ", at most " + std::to_string(limit);
    }
    return {};
}

} // namespace

// Walks the operand kinds the table lists for the opcode, checks the field each one lives in and
// notes which fields were used. The first problem ends the walk and is returned with the mnemonic
// in front.
std::string checkInstruction(const Instruction &ins, std::uint32_t codeCount,
                             std::uint32_t memorySize) {
    const OpInfo *info = findOp(ins.op);
    if (info == nullptr) {
        return "unknown opcode " + std::to_string(ins.op);
    }
    bool usesA = false;
    bool usesB = false;
    bool usesC = false;
    bool usesImm = false;
    for (Operand kind : info->operands) {
        std::string problem;
        switch (kind) {
        case Operand::Unused:
            break;
        case Operand::DstA:
        case Operand::SrcA:
            usesA = true;
            problem = checkRegister(ins.a, kind, 'a');
            break;
        case Operand::SrcB:
            usesB = true;
            problem = checkRegister(ins.b, kind, 'b');
            break;
        case Operand::SrcC:
            usesC = true;
            problem = checkRegister(ins.c, kind, 'c');
            break;
        // These kinds take two fields at once. For "add r1, r2, 5" the value has c = 16 (no
        // register) and imm = 5, and both count as used.
        case Operand::Value:
        case Operand::Address:
            usesC = true;
            usesImm = true;
            problem = checkRegister(ins.c, kind, 'c');
            // Only an address without a register is known at load time. With a register the sum
            // depends on the run, so the machine checks it at each access, and a negative imm is a
            // valid offset there.
            if (problem.empty() && kind == Operand::Address && ins.c == noRegister) {
                const auto address = static_cast<std::int64_t>(ins.imm);
                // The sum is made in 64 bits, so a large imm cannot overflow. With 8 bytes of
                // memory a 4-byte load passes at address 4 (4 + 4 = 8) and fails at 5.
                if (address < 0 || address + info->accessSize > memorySize) {
                    problem = "address " + std::to_string(address) + " is outside the " +
                              std::to_string(memorySize) + " bytes of memory";
                }
            }
            break;
        case Operand::Target:
            usesImm = true;
            // The sign is tested before the cast, which would turn a negative target into a large
            // positive number. With 10 instructions the targets 0..9 pass.
            if (ins.imm < 0 || static_cast<std::uint32_t>(ins.imm) >= codeCount) {
                problem = "jump target " + std::to_string(ins.imm) + " is outside the " +
                          std::to_string(codeCount) + " instructions";
            }
            break;
        }
        if (!problem.empty()) {
            return std::string(info->name) + ": " + problem;
        }
    }
    // A field the opcode does not use must be zero, since the machine reads registers b and c and
    // adds imm for every instruction before it looks at the opcode.
    if ((!usesA && ins.a != 0) || (!usesB && ins.b != 0) || (!usesC && ins.c != 0) ||
        (!usesImm && ins.imm != 0)) {
        return std::string(info->name) + ": unused fields are not zero";
    }
    return {};
}

// The checks build on each other: the header length makes the field reads valid, the limits bound
// the counts, and the exact file length then covers every read of code and data.
ReadResult parseGtbin(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < headerSize) {
        return refuse("file is " + std::to_string(bytes.size()) + " bytes, shorter than the " +
                      std::to_string(headerSize) + "-byte header");
    }
    if (!std::equal(magic.begin(), magic.end(), bytes.begin() + offMagic)) {
        return refuse("not a gtbin file (wrong magic number)");
    }
    const std::uint16_t version = get16(bytes, offVersion);
    if (version != formatVersion) {
        return refuse("format version " + std::to_string(version) + " is not supported (only " +
                      std::to_string(formatVersion) + ")");
    }
    if (get16(bytes, offFlags) != 0 || get32(bytes, offReserved) != 0) {
        return refuse("flags or reserved header fields are not zero");
    }
    Program program;
    const std::uint32_t count = get32(bytes, offCodeCount);
    const std::uint32_t dataSize = get32(bytes, offDataSize);
    program.memorySize = get32(bytes, offMemorySize);
    program.entry = get32(bytes, offEntry);
    program.seed = get32(bytes, offSeed);
    // Checked before the count sizes the code vector, so a header cannot ask for more than
    // maxInstructions entries. Zero is refused too, as no entry point could lie inside an empty
    // program.
    if (count == 0 || count > maxInstructions) {
        return refuse("instruction count " + std::to_string(count) + " is not in 1.." +
                      std::to_string(maxInstructions));
    }
    if (program.memorySize > maxMemory) {
        return refuse("memory size " + std::to_string(program.memorySize) + " is over " +
                      std::to_string(maxMemory));
    }
    if (dataSize > program.memorySize) {
        return refuse("data size " + std::to_string(dataSize) + " is larger than memory size " +
                      std::to_string(program.memorySize));
    }
    // The length must match exactly, so both a cut-off file and trailing bytes are refused. Two
    // instructions and 5 data bytes need 32 + 2 * 8 + 5 = 53 bytes.
    const std::size_t expected = headerSize + std::size_t{count} * instructionSize + dataSize;
    if (bytes.size() != expected) {
        return refuse("file is " + std::to_string(bytes.size()) + " bytes, the header says " +
                      std::to_string(expected));
    }
    if (program.entry >= count) {
        return refuse("entry point " + std::to_string(program.entry) + " is outside the " +
                      std::to_string(count) + " instructions");
    }
    program.code.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = headerSize + std::size_t{i} * instructionSize;
        Instruction &ins = program.code[i];
        ins.op = bytes[at];
        ins.a = bytes[at + 1];
        ins.b = bytes[at + 2];
        ins.c = bytes[at + 3];
        // The same 32 bits are taken as signed, so FF FF FF FF becomes -1.
        ins.imm = static_cast<std::int32_t>(get32(bytes, at + 4));
        std::string problem = checkInstruction(ins, count, program.memorySize);
        if (!problem.empty()) {
            return refuse("instruction " + std::to_string(i) + ": " + problem);
        }
    }
    // What follows the code is exactly dataSize bytes, because the total length was matched above.
    const auto data = bytes.subspan(headerSize + std::size_t{count} * instructionSize);
    program.data.assign(data.begin(), data.end());
    return {std::move(program), {}};
}

// An error from reading is passed on as it is. An empty file reads without an error and is then
// refused by parseGtbin for being shorter than the header.
ReadResult readGtbinFile(const char *path) {
    FileBytes file = readFileBytes(path, maxFileSize, Streams::Refuse);
    if (!file.error.empty()) {
        return refuse(std::move(file.error));
    }
    return parseGtbin(file.bytes);
}

} // namespace gtbin
