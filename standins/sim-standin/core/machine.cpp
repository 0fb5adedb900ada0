// SPDX-License-Identifier: MIT
// The machine's interpreter loop.
#include "standins/sim-standin/core/machine.h"

#include "standins/sim-standin/core/opcodes.h"

#include <algorithm>
#include <limits>

namespace gtbin {

namespace {

// Never a valid opcode in a file: placed after the last instruction so that running off the
// end of the program needs no check on every instruction.
constexpr std::uint8_t opPastEnd = 0xFF;
// Stops the build if the table ever gains this number, which would let a file contain the end
// marker as an ordinary instruction.
static_assert(findOp(opPastEnd) == nullptr);

// Keeps the low 32 bits, so arithmetic wraps around instead of overflowing: 2147483647 * 2 =
// 4294967294 becomes -2. The 64-bit input holds the sum, difference or product of any two 32-bit
// values exactly.
std::int32_t wrap(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// Brings any value into the range of picture levels: -3 gives 0 and 20 gives 15.
std::uint8_t level(std::int32_t v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 15));
}

bool onScreen(std::int32_t x, std::int32_t y) {
    return x >= 0 && x < width && y >= 0 && y < height;
}

// Rows lie one after another, so (25, 19) gives 19 * 26 + 25 = 519, the last pixel. Call it only
// after onScreen has accepted the position.
std::size_t pixelIndex(std::int32_t x, std::int32_t y) {
    return static_cast<std::size_t>(y * width + x);
}

} // namespace

// The machine works on its own copies of code and data. Memory is made at least as large as the
// data so that the copy below fits, and bytes beyond the data start as 0.
Machine::Machine(const Program &program)
    : code_(program.code), memory_(std::max<std::size_t>(program.memorySize, program.data.size())),
      pc_(program.entry), random_(program.seed) {
    // The marker gets the index just past the last real instruction. A program that runs off its
    // end, or returns to there after a call in last place, fetches it and faults.
    code_.push_back(Instruction{opPastEnd, 0, 0, 0, 0});
    std::copy(program.data.begin(), program.data.end(), memory_.begin());
}

// A pad number outside the array is ignored.
void Machine::setPad(unsigned pad, std::uint16_t state) {
    if (pad < pads_.size()) {
        pads_[pad] = state;
    }
}

// If the program shows several pictures between two calls, only the last one is handed out, as
// each show overwrites shown_.
bool Machine::takePicture(Picture &out) {
    if (!published_) {
        return false;
    }
    out = shown_;
    published_ = false;
    return true;
}

// The 64-bit state moves on by a fixed step and is then mixed into a separate value, of which the
// upper 32 bits are returned. The same seed therefore repeats the same sequence.
std::uint32_t Machine::nextRandom() {
    // splitmix64: any seed, including 0, gives a good sequence.
    random_ += 0x9E3779B97F4A7C15u;
    std::uint64_t z = random_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    return static_cast<std::uint32_t>(z >> 32);
}

// A sprite is a width byte, a height byte and then width * height level bytes, row by row. False
// means that part of it lies outside memory, and then nothing has been drawn.
bool Machine::drawSprite(std::int32_t x, std::int32_t y, std::uint32_t address) {
    const std::size_t size = memory_.size();
    // Written as a subtraction, after making sure there are 2 bytes, so that an address near the
    // top of the 32-bit range cannot wrap past the check.
    if (size < 2 || address > size - 2) {
        return false;
    }
    const int w = memory_[address];
    const int h = memory_[address + 1];
    // The reader can check only the two size bytes of a constant address, so the pixels are
    // checked here. A 3 by 2 sprite at address 10 fills bytes 10..17 and needs at least 18 bytes
    // of memory.
    if (std::size_t{address} + 2 + static_cast<std::size_t>(w * h) > size) {
        return false;
    }
    const std::uint8_t *pixels = memory_.data() + address + 2;
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            const std::uint8_t v = pixels[row * w + col];
            // Positions are added in 64 bits, because x or y may be close to the 32-bit limit.
            const std::int64_t px = std::int64_t{x} + col;
            const std::int64_t py = std::int64_t{y} + row;
            // Pixels off the screen are clipped one by one, and values above 15 are skipped, which
            // leaves the picture beneath them visible.
            if (v <= maxLevel && px >= 0 && px < width && py >= 0 && py < height) {
                frame_[static_cast<std::size_t>(py * width + px)] = v;
            }
        }
    }
    return true;
}

// Works on a local program counter and stores it in pc_ at each of the three exits, so that the
// next call carries on from there. A budget of 0 runs nothing and reports BudgetSpent.
Machine::Outcome Machine::run(std::uint32_t budget) {
    // These pointers stay valid for the whole run because nothing in it resizes code_ or memory_.
    const Instruction *const code = code_.data();
    std::int32_t *const r = regs_.data();
    std::uint8_t *const mem = memory_.data();
    const std::uint32_t memSize = static_cast<std::uint32_t>(memory_.size());
    std::uint32_t pc = pc_;
    std::uint32_t left = budget;
    Outcome out;
    const char *fault = nullptr;

    for (; left != 0; --left) {
        // The counter moves on before the instruction executes. Jumps then simply overwrite it, a
        // call saves it as the return address, and a fault has to step back by one.
        const Instruction in = code[pc++];
        // The value operand of every instruction; unused fields are zero, so this is harmless.
        const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(r[in.c]) +
                                                 static_cast<std::uint32_t>(in.imm));
        const std::int32_t s = r[in.b];
        // As an unsigned number a negative address becomes very large, so the single upper bound
        // checks below catch it as well.
        const auto addr = static_cast<std::uint32_t>(v);
        const auto target = static_cast<std::uint32_t>(in.imm);
        switch (static_cast<Op>(in.op)) {
        case Op::Nop:
            break;
        case Op::Mov:
            r[in.a] = v;
            break;
        case Op::Add:
            r[in.a] = wrap(std::int64_t{s} + v);
            break;
        case Op::Sub:
            r[in.a] = wrap(std::int64_t{s} - v);
            break;
        case Op::Mul:
            r[in.a] = wrap(std::int64_t{s} * v);
            break;
        case Op::Div:
        case Op::Mod:
            if (v == 0) {
                fault = "division by zero";
                break;
            }
            // The quotient 2147483648 does not fit in 32 bits, and the plain division would be
            // undefined behaviour. The result wraps to the dividend, and the remainder is 0.
            if (s == std::numeric_limits<std::int32_t>::min() && v == -1) {
                r[in.a] = static_cast<Op>(in.op) == Op::Div ? s : 0;
            } else {
                r[in.a] = static_cast<Op>(in.op) == Op::Div ? s / v : s % v;
            }
            break;
        case Op::And:
            r[in.a] = s & v;
            break;
        case Op::Or:
            r[in.a] = s | v;
            break;
        case Op::Xor:
            r[in.a] = s ^ v;
            break;
        case Op::Shl:
            // Only the low five bits of the count are used, since shifting by 32 or more is
            // undefined: 33 shifts by 1 and -1 by 31. The shift is done unsigned, so bits may move
            // through the sign position.
            r[in.a] = static_cast<std::int32_t>(static_cast<std::uint32_t>(s) << (v & 31));
            break;
        case Op::Shr:
            r[in.a] = static_cast<std::int32_t>(static_cast<std::uint32_t>(s) >> (v & 31));
            break;
        case Op::Sar:
            // Shifts the signed value, so the sign is copied in from the left: -8 by 1 gives -4,
            // where Shr would give 2147483644.
            r[in.a] = s >> (v & 31);
            break;
        case Op::Min:
            r[in.a] = std::min(s, v);
            break;
        case Op::Max:
            r[in.a] = std::max(s, v);
            break;
        case Op::Eq:
            r[in.a] = s == v;
            break;
        case Op::Ne:
            r[in.a] = s != v;
            break;
        case Op::Lt:
            r[in.a] = s < v;
            break;
        case Op::Le:
            r[in.a] = s <= v;
            break;
        case Op::Gt:
            r[in.a] = s > v;
            break;
        case Op::Ge:
            r[in.a] = s >= v;
            break;
        case Op::Jmp:
            pc = target;
            break;
        case Op::Jz:
            if (s == 0) {
                pc = target;
            }
            break;
        case Op::Jnz:
            if (s != 0) {
                pc = target;
            }
            break;
        case Op::Beq:
            // Compares with the bare register, not with v, because imm holds the jump target here
            // and is already added into v. The other two-register branches do the same.
            if (s == r[in.c]) {
                pc = target;
            }
            break;
        case Op::Bne:
            if (s != r[in.c]) {
                pc = target;
            }
            break;
        case Op::Blt:
            if (s < r[in.c]) {
                pc = target;
            }
            break;
        case Op::Ble:
            if (s <= r[in.c]) {
                pc = target;
            }
            break;
        case Op::Bgt:
            if (s > r[in.c]) {
                pc = target;
            }
            break;
        case Op::Bge:
            if (s >= r[in.c]) {
                pc = target;
            }
            break;
        case Op::Call:
            // This break leaves the switch, not the loop; the fault test after the switch then
            // ends the run. Nothing has been changed before a fault is set.
            if (callTop_ == calls_.size()) {
                fault = "call stack overflow";
                break;
            }
            calls_[callTop_++] = pc;
            pc = target;
            break;
        case Op::Ret:
            if (callTop_ == 0) {
                fault = "return without a call";
                break;
            }
            pc = calls_[--callTop_];
            break;
        case Op::Push:
            if (stackTop_ == stack_.size()) {
                fault = "stack overflow";
                break;
            }
            stack_[stackTop_++] = v;
            break;
        case Op::Pop:
            if (stackTop_ == 0) {
                fault = "stack underflow";
                break;
            }
            r[in.a] = stack_[--stackTop_];
            break;
        case Op::Ldb:
            if (addr >= memSize) {
                fault = "load outside memory";
                break;
            }
            r[in.a] = mem[addr];
            break;
        case Op::Ldw:
            // With 8 bytes of memory the last valid word address is 4. Testing addr + 4 instead
            // could wrap around, and the first half of the test keeps memSize - 4 from doing so.
            // Addresses need no alignment.
            if (memSize < 4 || addr > memSize - 4) {
                fault = "load outside memory";
                break;
            }
            r[in.a] = static_cast<std::int32_t>(static_cast<std::uint32_t>(mem[addr]) |
                                                static_cast<std::uint32_t>(mem[addr + 1]) << 8 |
                                                static_cast<std::uint32_t>(mem[addr + 2]) << 16 |
                                                static_cast<std::uint32_t>(mem[addr + 3]) << 24);
            break;
        case Op::Stb:
            if (addr >= memSize) {
                fault = "store outside memory";
                break;
            }
            mem[addr] = static_cast<std::uint8_t>(s);
            break;
        case Op::Stw:
            if (memSize < 4 || addr > memSize - 4) {
                fault = "store outside memory";
                break;
            }
            for (int i = 0; i < 4; ++i) {
                mem[addr + static_cast<std::uint32_t>(i)] =
                    static_cast<std::uint8_t>(static_cast<std::uint32_t>(s) >> (8 * i));
            }
            break;
        case Op::Cls:
            frame_.fill(0);
            break;
        case Op::Fill:
            frame_.fill(level(v));
            break;
        case Op::Pset:
            // Field a is a source here and holds x, while b holds y. A position off the screen is
            // silently skipped.
            if (onScreen(r[in.a], s)) {
                frame_[pixelIndex(r[in.a], s)] = level(v);
            }
            break;
        case Op::Pget:
            // Off the screen gives -1, which no pixel can hold.
            r[in.a] = onScreen(s, v) ? frame_[pixelIndex(s, v)] : -1;
            break;
        case Op::Sprite:
            if (!drawSprite(r[in.a], s, addr)) {
                fault = "sprite data outside memory";
            }
            break;
        case Op::Rnd:
            // The range must be at least 1 for the remainder below, which then yields 0..v - 1.
            if (v <= 0) {
                fault = "random range is not positive";
                break;
            }
            r[in.a] = static_cast<std::int32_t>(nextRandom() % static_cast<std::uint32_t>(v));
            break;
        case Op::Seed:
            // Cast to unsigned first so that a negative value is not sign-extended. It gives the
            // same state as a header seed with the same 32 bits.
            random_ = static_cast<std::uint32_t>(v);
            break;
        case Op::Keys:
            r[in.a] = keys_;
            break;
        case Op::Pad:
            if (addr >= pads_.size()) {
                fault = "pad number is not 0 or 1";
                break;
            }
            r[in.a] = pads_[addr];
            break;
        case Op::Show:
            // Copies the picture, so later drawing does not alter what takePicture hands out, and
            // the program can go on drawing over the old content.
            shown_ = frame_;
            published_ = true;
            break;
        case Op::Wait:
            // The counter already points past the wait, so the next run continues with the
            // instruction after it.
            pc_ = pc;
            // The loop has not yet counted this instruction down, hence the 1: a wait that comes
            // first in a budget of 10 leaves left at 10 and counts as 10 - 10 + 1 = 1.
            executed_ += budget - left + 1;
            out.stop = Stop::Waited;
            out.waitMs = static_cast<std::uint16_t>(std::clamp(v, 0, 65535));
            return out;
        default:
            fault = "ran past the last instruction";
            break;
        }
        if (fault != nullptr) {
            // Steps back to the faulting instruction. Another run would execute it again, and
            // after running off the end it would meet the marker again instead of reading beyond
            // it.
            pc_ = pc - 1;
            executed_ += budget - left + 1;
            out.stop = Stop::Fault;
            out.fault = fault;
            out.faultAt = pc_;
            return out;
        }
    }
    pc_ = pc;
    executed_ += budget;
    out.stop = Stop::BudgetSpent;
    return out;
}

} // namespace gtbin
