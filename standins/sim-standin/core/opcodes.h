// SPDX-License-Identifier: MIT
// The instruction set as one table: each opcode's number, mnemonic and operands. The reader
// validates against it, the assembler parses against it, the machine executes the numbers.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace gtbin {

enum class Op : std::uint8_t {
    Nop = 0x00,
    Mov = 0x01,
    Add = 0x02,
    Sub = 0x03,
    Mul = 0x04,
    Div = 0x05,
    Mod = 0x06,
    And = 0x07,
    Or = 0x08,
    Xor = 0x09,
    Shl = 0x0A,
    Shr = 0x0B,
    Sar = 0x0C,
    Min = 0x0D,
    Max = 0x0E,
    Eq = 0x10,
    Ne = 0x11,
    Lt = 0x12,
    Le = 0x13,
    Gt = 0x14,
    Ge = 0x15,
    Jmp = 0x20,
    Jz = 0x21,
    Jnz = 0x22,
    Beq = 0x23,
    Bne = 0x24,
    Blt = 0x25,
    Ble = 0x26,
    Bgt = 0x27,
    Bge = 0x28,
    Call = 0x29,
    Ret = 0x2A,
    Push = 0x2B,
    Pop = 0x2C,
    Ldb = 0x30,
    Ldw = 0x31,
    Stb = 0x32,
    Stw = 0x33,
    Cls = 0x40,
    Fill = 0x41,
    Pset = 0x42,
    Pget = 0x43,
    Sprite = 0x44,
    Rnd = 0x50,
    Seed = 0x51,
    Keys = 0x52,
    Pad = 0x53,
    Show = 0x60,
    Wait = 0x61,
};

// How one operand is written in source and where it lives in the instruction.
enum class Operand : std::uint8_t {
    Unused,
    DstA,    // register written, field a (r0..r15)
    SrcA,    // register read, field a
    SrcB,    // register read, field b
    SrcC,    // register read, field c
    Value,   // register c plus imm, either part may be absent
    Address, // like Value, written in brackets: a byte address in memory
    Target,  // imm: an instruction index
};

struct OpInfo {
    std::string_view name;
    Op op;
    std::array<Operand, 3> operands;
    // Bytes an Address operand touches, so that constant addresses can be checked at load.
    std::uint8_t accessSize = 0;
};

using enum Operand;

inline constexpr std::array<OpInfo, 49> opTable = {{
    {"nop", Op::Nop, {Unused, Unused, Unused}},
    {"mov", Op::Mov, {DstA, Value, Unused}},
    {"add", Op::Add, {DstA, SrcB, Value}},
    {"sub", Op::Sub, {DstA, SrcB, Value}},
    {"mul", Op::Mul, {DstA, SrcB, Value}},
    {"div", Op::Div, {DstA, SrcB, Value}},
    {"mod", Op::Mod, {DstA, SrcB, Value}},
    {"and", Op::And, {DstA, SrcB, Value}},
    {"or", Op::Or, {DstA, SrcB, Value}},
    {"xor", Op::Xor, {DstA, SrcB, Value}},
    {"shl", Op::Shl, {DstA, SrcB, Value}},
    {"shr", Op::Shr, {DstA, SrcB, Value}},
    {"sar", Op::Sar, {DstA, SrcB, Value}},
    {"min", Op::Min, {DstA, SrcB, Value}},
    {"max", Op::Max, {DstA, SrcB, Value}},
    {"eq", Op::Eq, {DstA, SrcB, Value}},
    {"ne", Op::Ne, {DstA, SrcB, Value}},
    {"lt", Op::Lt, {DstA, SrcB, Value}},
    {"le", Op::Le, {DstA, SrcB, Value}},
    {"gt", Op::Gt, {DstA, SrcB, Value}},
    {"ge", Op::Ge, {DstA, SrcB, Value}},
    {"jmp", Op::Jmp, {Target, Unused, Unused}},
    {"jz", Op::Jz, {SrcB, Target, Unused}},
    {"jnz", Op::Jnz, {SrcB, Target, Unused}},
    {"beq", Op::Beq, {SrcB, SrcC, Target}},
    {"bne", Op::Bne, {SrcB, SrcC, Target}},
    {"blt", Op::Blt, {SrcB, SrcC, Target}},
    {"ble", Op::Ble, {SrcB, SrcC, Target}},
    {"bgt", Op::Bgt, {SrcB, SrcC, Target}},
    {"bge", Op::Bge, {SrcB, SrcC, Target}},
    {"call", Op::Call, {Target, Unused, Unused}},
    {"ret", Op::Ret, {Unused, Unused, Unused}},
    {"push", Op::Push, {Value, Unused, Unused}},
    {"pop", Op::Pop, {DstA, Unused, Unused}},
    {"ldb", Op::Ldb, {DstA, Address, Unused}, 1},
    {"ldw", Op::Ldw, {DstA, Address, Unused}, 4},
    {"stb", Op::Stb, {SrcB, Address, Unused}, 1},
    {"stw", Op::Stw, {SrcB, Address, Unused}, 4},
    {"cls", Op::Cls, {Unused, Unused, Unused}},
    {"fill", Op::Fill, {Value, Unused, Unused}},
    {"pset", Op::Pset, {SrcA, SrcB, Value}},
    {"pget", Op::Pget, {DstA, SrcB, Value}},
    {"sprite", Op::Sprite, {SrcA, SrcB, Address}, 2},
    {"rnd", Op::Rnd, {DstA, Value, Unused}},
    {"seed", Op::Seed, {Value, Unused, Unused}},
    {"keys", Op::Keys, {DstA, Unused, Unused}},
    {"pad", Op::Pad, {DstA, Value, Unused}},
    {"show", Op::Show, {Unused, Unused, Unused}},
    {"wait", Op::Wait, {Value, Unused, Unused}},
}};

// Index into opTable by opcode number; -1 for numbers that are no instruction.
inline constexpr std::array<std::int8_t, 256> opIndex = [] {
    std::array<std::int8_t, 256> index{};
    index.fill(-1);
    for (std::size_t i = 0; i < opTable.size(); ++i) {
        index[static_cast<std::uint8_t>(opTable[i].op)] = static_cast<std::int8_t>(i);
    }
    return index;
}();

inline constexpr const OpInfo *findOp(std::uint8_t number) {
    const int i = opIndex[number];
    return i < 0 ? nullptr : &opTable[static_cast<std::size_t>(i)];
}

inline constexpr const OpInfo *findOp(std::string_view name) {
    for (const OpInfo &info : opTable) {
        if (info.name == name) {
            return &info;
        }
    }
    return nullptr;
}

} // namespace gtbin
