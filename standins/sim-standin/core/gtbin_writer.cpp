// SPDX-License-Identifier: MIT
// Writes the gtbin header, the instructions and the data, all little-endian.
#include "standins/sim-standin/core/gtbin_writer.h"

#include <algorithm>

namespace gtbin {

namespace {

// The cast keeps the low 8 bits, so 0x1234 is stored as 34 12, the order get16 in the reader
// expects.
void put16(std::uint8_t *at, std::uint16_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t *at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

} // namespace

// Writes the program as given and checks nothing; limits, registers and targets are tested when
// the bytes are parsed.
std::vector<std::uint8_t> encodeGtbin(const Program &program) {
    // The vector starts out zeroed. The flags and reserved fields are not written below and so
    // stay zero, as the reader demands.
    std::vector<std::uint8_t> out(headerSize + program.code.size() * instructionSize +
                                  program.data.size());
    std::uint8_t *p = out.data();
    std::copy(magic.begin(), magic.end(), p + offMagic);
    put16(p + offVersion, formatVersion);
    put32(p + offCodeCount, static_cast<std::uint32_t>(program.code.size()));
    put32(p + offDataSize, static_cast<std::uint32_t>(program.data.size()));
    put32(p + offMemorySize, program.memorySize);
    put32(p + offEntry, program.entry);
    put32(p + offSeed, program.seed);
    // From here p is the write position and no longer the start of the file, so the header offsets
    // must not be added to it any more.
    p += headerSize;
    for (const Instruction &ins : program.code) {
        p[0] = ins.op;
        p[1] = ins.a;
        p[2] = ins.b;
        p[3] = ins.c;
        put32(p + 4, static_cast<std::uint32_t>(ins.imm));
        p += instructionSize;
    }
    std::copy(program.data.begin(), program.data.end(), p);
    return out;
}

} // namespace gtbin
