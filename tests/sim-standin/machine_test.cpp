// SPDX-License-Identifier: MIT
// The machine's instructions, one table per kind: what lands in r1, what lands in the picture,
// and which faults stop a game.
#include "standins/sim-standin/core/error_picture.h"
#include "standins/sim-standin/core/machine.h"
#include "standins/sim-standin/core/simulation.h"
#include "tests/sim-standin/program_fixture.h"
#include "tests/support/case_rows.h"

#include <QTest>

#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gtbin::Machine;

// A row passes when its program, run up to the first wait, leaves the expected number in r1. Only
// r1 is compared, so a case must bring its result there. Some rows also count on registers
// starting at zero, such as the push of r0 + 2 and the tally in r1 of the random range case.
struct ValueCase {
    const char *name;
    const char *code; // runs until its first wait; "wait 0" is appended
    // Assembler lines for the data section; an empty string leaves the section out.
    const char *data;
    std::int32_t r1;
};

// Worked rows: 0x10000 * 0x10001 is 0x100010000, whose low 32 bits are 0x10000. A shift count of
// 33 becomes 1, so 1 turns into 2. The stack case pops 2 and then 1, giving 2 * 10 + 1 = 21.
// Storing 0xab at w + 1 sets the second lowest byte, so the word reads 0xab00. The random case
// draws 1000 numbers and adds 1 to r1 for a draw below 0 or above 6, so 0 means that none strayed.
constexpr std::array valueCases = std::to_array<ValueCase>({
    {"mov constant", "mov r1, -42", "", -42},
    {"mov register plus constant", "mov r2, 5\nmov r1, r2 + 3", "", 8},
    {"mov register minus constant", "mov r2, 5\nmov r1, r2 - 7", "", -2},
    {"add wraps", "mov r2, 0x7fffffff\nadd r1, r2, 1", "", INT32_MIN},
    {"sub", "mov r2, 3\nsub r1, r2, 10", "", -7},
    {"mul wraps", "mov r2, 0x10000\nmul r1, r2, 0x10001", "", 0x10000},
    {"div truncates towards zero", "mov r2, -7\ndiv r1, r2, 2", "", -3},
    {"mod takes the dividend's sign", "mov r2, -7\nmod r1, r2, 2", "", -1},
    {"div of the smallest number by -1", "mov r2, 0x80000000\ndiv r1, r2, -1", "", INT32_MIN},
    {"mod of the smallest number by -1", "mov r2, 0x80000000\nmod r1, r2, -1", "", 0},
    {"and", "mov r2, 0b1100\nand r1, r2, 0b1010", "", 0b1000},
    {"or", "mov r2, 0b1100\nor r1, r2, 0b1010", "", 0b1110},
    {"xor", "mov r2, 0b1100\nxor r1, r2, 0b1010", "", 0b0110},
    {"shl takes the count modulo 32", "mov r2, 1\nshl r1, r2, 33", "", 2},
    {"shr is logical", "mov r2, -1\nshr r1, r2, 28", "", 15},
    {"sar keeps the sign", "mov r2, -16\nsar r1, r2, 2", "", -4},
    {"min is signed", "mov r2, -1\nmin r1, r2, 1", "", -1},
    {"max is signed", "mov r2, -1\nmax r1, r2, 1", "", 1},
    {"eq true", "mov r2, 4\neq r1, r2, 4", "", 1},
    {"ne false", "mov r2, 4\nne r1, r2, 4", "", 0},
    {"lt is signed", "mov r2, -1\nlt r1, r2, 0", "", 1},
    {"le equal", "mov r2, 3\nle r1, r2, 3", "", 1},
    {"gt false", "mov r2, 3\ngt r1, r2, 3", "", 0},
    {"ge register operand", "mov r2, 3\nmov r3, 2\nge r1, r2, r3", "", 1},
    {"call and ret",
     "mov r1, 1\ncall twice\ncall twice\njmp done\ntwice: mul r1, r1, 2\nret\ndone: nop", "", 4},
    {"push and pop are last in, first out",
     "push 1\npush r0 + 2\npop r2\npop r3\nmul r1, r2, 10\nadd r1, r1, r3", "", 21},
    {"ldb reads one unsigned byte", "ldb r1, [w]", "w: .word 0x112233ff", 0xff},
    {"ldb with register offset", "mov r2, 3\nldb r1, [w + r2]", "w: .word 0x11223344", 0x11},
    {"ldw is little-endian", "ldw r1, [b]", "b: .byte 0x44, 0x33, 0x22, 0x11", 0x11223344},
    {"stb then ldw", "mov r2, 0xab\nstb r2, [w + 1]\nldw r1, [w]", "w: .word 0", 0xab00},
    {"stw then ldb", "mov r2, 0x01020304\nstw r2, [w]\nldb r1, [w + 3]", "w: .word 0", 1},
    {"pget reads what pset wrote", "mov r2, 25\nmov r3, 19\npset r2, r3, 9\npget r1, r2, r3", "",
     9},
    {"pget off the screen is -1", "mov r2, 26\npget r1, r2, 0", "", -1},
    {"rnd stays in range",
     "mov r4, 0\nagain: rnd r2, 7\nlt r3, r2, 0\nadd r1, r1, r3\nge r3, r2, 7\nadd r1, r1, r3\n"
     "add r4, r4, 1\nmov r5, 1000\nblt r4, r5, again",
     "", 0},
    {"memory beyond the data is zero", "ldb r1, [last]", "last: .byte 0\n.memory 64", 0},
});

struct BranchCase {
    const char *op;
    std::int32_t left;
    // The one-register jumps jz and jnz don't use this, though it is still loaded into r3.
    std::int32_t right;
    bool taken;
};

// Each instruction has a row that jumps and one that falls through. Equal operands tell strict
// from non-strict comparisons: 0, 0 is taken by ble but not by blt. The rows with -1 need a signed
// comparison, since -1 read as unsigned would be the largest number.
constexpr std::array branchCases = std::to_array<BranchCase>({
    {"beq", 3, 3, true},
    {"beq", 3, 4, false},
    {"bne", 3, 4, true},
    {"bne", 3, 3, false},
    {"blt", -1, 0, true},
    {"blt", 0, 0, false},
    {"ble", 0, 0, true},
    {"ble", 1, 0, false},
    {"bgt", 0, -1, true},
    {"bgt", 0, 0, false},
    {"bge", 0, 0, true},
    {"bge", -1, 0, false},
    {"jz", 0, 0, true},
    {"jz", 5, 0, false},
    {"jnz", -5, 0, true},
    {"jnz", 0, 0, false},
});

// The wait has to follow the code directly and come before .data, because it is the instruction
// that a case falls through to when it is finished.
std::string withData(const std::string &code, const std::string &data) {
    return code + "\nwait 0\n" + (data.empty() ? "" : ".data\n" + data + "\n");
}

// The outcome of the run is dropped; callers judge a case by the registers or the frame of the
// returned machine.
Machine runToWait(const std::string &source) {
    Machine machine(programFrom(source));
    // The budget bounds a case that never waits. The longest value case loops 1000 times over
    // eight instructions and has to fit in it to reach its wait.
    machine.run(gtbin::stepBudget);
    return machine;
}

struct PictureCase {
    const char *name;
    const char *code;
    const char *data;
    std::uint8_t background;
    std::vector<std::array<int, 3>> pixels; // x, y, level; every other LED has the background
};

// The table can't be constexpr, because its pixel lists hold heap memory. In the clipping case the
// sprite at -1, -1 keeps only its lower right pixel, 4, on the screen at 0, 0, and the one at 25,
// 19 only its upper left pixel, 1, in the last column and row.
const std::vector<PictureCase> pictureCases = {
    {"fill", "fill 9", "", 9, {}},
    {"fill clamps", "fill 99", "", 15, {}},
    {"cls clears", "fill 9\ncls", "", 0, {}},
    {"pset clamps the level",
     "fill 5\nmov r2, 0\npset r2, r2, 99\nmov r3, 1\npset r3, r2, -3",
     "",
     5,
     {{0, 0, 15}, {1, 0, 0}}},
    {"pset off the screen is ignored",
     "mov r2, -1\nmov r3, 26\nmov r4, 20\nmov r5, 0\npset r2, r5, 9\npset r3, r5, 9\n"
     "pset r5, r4, 9",
     "",
     0,
     {}},
    {"sprite draws levels, skips transparent bytes",
     "fill 5\nmov r2, 1\nsprite r2, r2, [s]",
     "s: .byte 2, 2\n.pix \"f.\", \"3a\"",
     5,
     {{1, 1, 15}, {1, 2, 3}, {2, 2, 10}}},
    {"sprite is clipped at every edge",
     "mov r2, -1\nsprite r2, r2, [s]\nmov r3, 25\nmov r4, 19\nsprite r3, r4, [s]",
     "s: .byte 2, 2\n.pix \"12\", \"34\"",
     0,
     {{0, 0, 4}, {25, 19, 1}}},
    {"an empty sprite draws nothing", "mov r2, 0\nsprite r2, r2, [s]", "s: .byte 0, 5", 0, {}},
};

struct FaultCase {
    const char *name;
    const char *code;
    const char *data;
    // A fragment to look for in the log line, not the whole line.
    const char *fault;
};

// Instructions count from 0, so the third one is instruction 2. Offsets are held in registers,
// which makes the address known only at run time. A word load at 1 needs bytes 1 to 4, but the
// memory ends after byte 3. The 3 by 3 sprite needs nine pixel bytes and has one; the header case
// starts on the last byte, while a header takes two.
constexpr std::array faultCases = std::to_array<FaultCase>({
    {"division by zero", "mov r2, 1\nmov r3, 0\ndiv r1, r2, r3", "",
     "division by zero at instruction 2"},
    {"modulo by zero", "mod r1, r2, 0", "", "division by zero"},
    {"stack overflow", "loop: push 1\njmp loop", "", "stack overflow"},
    {"stack underflow", "pop r1", "", "stack underflow"},
    {"return without a call", "ret", "", "return without a call"},
    {"call stack overflow", "again: call again", "", "call stack overflow"},
    {"load past the end", "mov r2, 4\nldb r1, [b + r2]", "b: .byte 1, 2, 3, 4",
     "load outside memory"},
    {"word load across the end", "mov r2, 1\nldw r1, [w + r2]", "w: .word 0",
     "load outside memory"},
    {"store at a negative address", "mov r2, -1\nstb r2, [r2]", "b: .byte 0",
     "store outside memory"},
    {"sprite larger than memory", "sprite r0, r0, [s]", "s: .byte 3, 3, 1",
     "sprite data outside memory"},
    {"sprite header past the end", "mov r2, 1\nsprite r0, r0, [s + r2]", "s: .byte 0, 0",
     "sprite data outside memory"},
    {"random range zero", "rnd r1, 0", "", "random range is not positive"},
    {"pad number 2", "pad r1, 2", "", "pad number is not 0 or 1"},
    {"running off the end", "nop", "", "ran past the last instruction"},
});

} // namespace

// Qt Test calls a slot once for each row that the slot of the same name ending in _data has added.
// Each test builds its own machine or simulation, so no state passes between rows.
class MachineTest : public QObject {
    Q_OBJECT

  private slots:
    void values_data() { addCaseRows(valueCases); }
    void values() {
        const ValueCase &c = currentCase(valueCases);
        QCOMPARE(runToWait(withData(c.code, c.data)).reg(1), c.r1);
    }

    void branches_data() {
        // The column carries just the position in branchCases, so BranchCase needn't be known to
        // Qt's type system.
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < branchCases.size(); ++i) {
            const BranchCase &c = branchCases[i];
            QTest::addRow("%s %d, %d", c.op, c.left, c.right) << static_cast<int>(i);
        }
    }
    void branches() {
        QFETCH(int, index);
        const BranchCase &c = branchCases[static_cast<std::size_t>(index)];
        // The instructions starting with j take one register, the others two: "jz r2, yes" against
        // "blt r2, r3, yes".
        const bool single = std::string(c.op)[0] == 'j';
        // Falling through leaves 2 in r1 and jumping leaves 1. Each path needs its own wait, or
        // the fall-through would run on into yes and overwrite its 2.
        const std::string source = "mov r2, " + std::to_string(c.left) + "\nmov r3, " +
                                   std::to_string(c.right) + "\n" + c.op + " r2, " +
                                   (single ? "" : "r3, ") +
                                   "yes\nmov r1, 2\nwait 0\nyes: mov r1, 1\nwait 0\n";
        QCOMPARE(runToWait(source).reg(1), c.taken ? 1 : 2);
    }

    void inputs() {
        // The second run resumes after the wait, at the jump back to instruction 0, and so reads
        // the keys again.
        Machine machine(programFrom("keys r1\npad r2, 0\npad r3, 1\nwait 0\njmp 0"));
        machine.setKeys(0x81);
        machine.setPad(0, 0x8010);
        machine.setPad(1, 0xfff0);
        machine.setPad(2, 0x1234);
        machine.run(gtbin::stepBudget);
        // The top bits are set on purpose: the values must arrive zero-extended, as 129 and not
        // -127 for the keys.
        QCOMPARE(machine.reg(1), 0x81);   // keys reads the button byte
        QCOMPARE(machine.reg(2), 0x8010); // pad 0 reads the first pad
        QCOMPARE(machine.reg(3), 0xfff0); // pad 1 reads the second pad; pad 2 is ignored
        machine.setKeys(0);
        machine.run(gtbin::stepBudget);
        QCOMPARE(machine.reg(1), 0); // keys reads the state as last set
    }

    void pictures_data() { addCaseRows(pictureCases); }
    void pictures() {
        const PictureCase &c = currentCase(pictureCases);
        // The show goes ahead of the wait that withData appends, so it is still part of the single
        // run.
        const Machine machine = runToWait(withData(std::string(c.code) + "\nshow", c.data));
        gtbin::Picture expected;
        expected.fill(c.background);
        for (const auto &[x, y, level] : c.pixels) {
            // LEDs are stored row by row: 25, 19 is index 19 * 26 + 25 = 519, the last of 520.
            expected[static_cast<std::size_t>(y * gtbin::width + x)] =
                static_cast<std::uint8_t>(level);
        }
        QVERIFY(machine.frame() == expected);
    }

    void showAndWait() {
        // The waits cut this program into three runs. The level 8 is set after the first show but
        // before the first wait, so a picture read from the live LEDs would wrongly have 8 in the
        // first check.
        Machine machine(programFrom("mov r2, 0\npset r2, r2, 7\nshow\npset r2, r2, 8\nwait 70000\n"
                                    "show\nshow\nwait -5\nmov r3, 33\nwait r3 + 1\njmp 0"));
        gtbin::Picture picture{};
        QVERIFY2(!machine.takePicture(picture), "no picture before the first show");
        const Machine::Outcome first = machine.run(gtbin::stepBudget);
        QCOMPARE(first.waitMs, 65535); // wait clamps to 65535
        // takePicture has to come first in the condition, as it fills the picture that the second
        // half looks at.
        QVERIFY2(machine.takePicture(picture) && picture[0] == 7,
                 "the picture is the frame as it was at show");
        QVERIFY2(!machine.takePicture(picture), "one picture per show");
        QCOMPARE(machine.run(gtbin::stepBudget).waitMs, 0); // negative delays clamp to 0
        QVERIFY2(machine.takePicture(picture) && picture[0] == 8 && !machine.takePicture(picture),
                 "two shows in one step give one picture, the last");
        QCOMPARE(machine.run(gtbin::stepBudget).waitMs, 34); // wait takes a value operand
    }

    void budget() {
        std::ostringstream log;
        gtbin::Simulation sim(programFrom("loop: add r1, r1, 1\njmp loop"), "busy", log);
        QCOMPARE(sim.step(), 0); // a step that never waits ends after the budget with 0
        QCOMPARE(sim.machine()->executed(), std::uint64_t{gtbin::stepBudget});
        // Kept for comparison: a machine that started afresh at every step would end the second
        // step with this same number, so only a larger one proves that it went on.
        const std::int32_t afterOne = sim.machine()->reg(1);
        sim.step();
        QVERIFY2(sim.machine()->reg(1) > afterOne, "the next step goes on where the last stopped");
        QVERIFY2(log.str().empty(), "running out of budget is no fault");
    }

    void faults_data() { addCaseRows(faultCases); }
    // These cases run in a Simulation because the log line, the error picture and the error wait
    // are checked along with the fault.
    void faults() {
        const FaultCase &c = currentCase(faultCases);
        std::ostringstream log;
        std::string source = std::string(c.code) + "\n";
        // With a wait at its end this case would stop there and never run off the code. The row is
        // picked out by its name, so a new name in the table has to be changed here too.
        if (std::string(c.name) != "running off the end") {
            source += "wait 0\n";
        }
        if (*c.data != '\0') {
            source += std::string(".data\n") + c.data + "\n";
        }
        gtbin::Simulation sim(programFrom(source), "game.gtbin", log);
        gtbin::Picture picture{};
        QCOMPARE(sim.step(), gtbin::errorWaitMs); // the faulting step waits 1000 ms
        QVERIFY(sim.failed());
        const std::string line = log.str();
        // The first line break being the last character proves that there is exactly one line.
        QVERIFY2(line.find("game.gtbin: ") != std::string::npos &&
                     line.find(c.fault) != std::string::npos && line.find('\n') == line.size() - 1,
                 ("one log line names the file and the fault, got '" + line + "'").c_str());
        QVERIFY2(sim.takePicture(picture) && picture == gtbin::errorPicture(),
                 "the error picture is shown");
        QVERIFY2(!sim.takePicture(picture), "the error picture is shown once");
        QCOMPARE(sim.step(), gtbin::errorWaitMs); // later steps wait 1000 ms
    }
};

QTEST_APPLESS_MAIN(MachineTest)
#include "machine_test.moc"
