// SPDX-License-Identifier: MIT
// The assembler: how each operand form is encoded, what the directives produce, the error
// message for each kind of mistake, and the gtasm tool's exit status and output file.
#include "standins/sim-standin/asm/assembler.h"
#include "standins/sim-standin/core/gtbin_reader.h"
#include "tests/sim-standin/program_fixture.h"
#include "tests/support/case_rows.h"
#include "tests/support/shell_command.h"
#include "tests/support/temp_folder.h"

#include <QTest>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks the assembler in two ways: in process, by comparing instructions, program fields and
// messages with expected values, and as the gtasm tool run through a shell, by its exit status,
// its error text and the files it leaves. A slot whose name ends in _data adds rows, and Qt Test
// then runs the slot of the same name once for each row. Every tool test makes its own TempFolder,
// so rows share no files, and relative names in the arguments are looked up in that folder. Tests
// that expect a refusal record the state before the run and compare it afterwards.
struct EncodingCase {
    const char *name;
    const char *source; // the first instruction is checked
    gtbin::Instruction expected;
};

// The value expected in c when a value operand has no register part. It has to differ from 0,
// which is the number of r0. An instruction without such an operand, like jmp, is expected to have
// plain 0 there instead.
constexpr std::uint8_t none = gtbin::noRegister;

// The expected numbers stand in the order op, a, b, c, imm. A code label counts instructions: in
// the forward label row, jmp is 0 and nop is 1, so there is 2. A data label counts bytes: t
// follows four bytes, so it is 4. The constant expression goes 5 * 4 = 20, 20 % 7 = 6, 6 - -1 = 7.
// Constants from 0x80000000 up are kept as the same 32 bits in the signed imm, which makes
// 0xffffffff equal to -1.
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

// Compares field by field. A field added to Instruction has to be added here as well, or a
// difference in it would go unnoticed.
bool sameInstruction(const gtbin::Instruction &a, const gtbin::Instruction &b) {
    return a.op == b.op && a.a == b.a && a.b == b.b && a.c == b.c && a.imm == b.imm;
}

// A source with a mistake and a piece of the first message it must give. A piece is enough, so
// rows can leave out the file name and, where it does not matter, the position.
struct ErrorCase {
    const char *name;
    const char *source;
    const char *message; // the whole message must contain this
};

// Lines and columns count from 1, so mvo after two spaces is at 1:3. The position is that of the
// offending piece, not of the line: in 0x1g it is the g, at column 12. Something missing at the
// end is reported one past the last character, as with the parenthesis expected at column 15 of a
// 14-character line. In the ldw row w is 0, and a four-byte word starting at address 2 would run
// past the 4 bytes of memory.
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

// The tool with a time limit, so that a hang fails the test (status 124) instead of stopping it.
const std::string gtasmCommand = std::string("timeout 20 ") + GTASM_FILE;

// Gives the exit status and the error text. The arguments become part of a shell command unquoted,
// so a space separates two arguments and a file name must not contain one.
std::pair<int, std::string> runTool(const TempFolder &folder, const std::string &arguments) {
    return runShell(folder, gtasmCommand + " " + arguments);
}

// A file that cannot be opened gives an empty vector, not an error, so callers have to check the
// content. The braces still choose the constructor that takes two iterators, because stream
// iterators do not convert to bytes.
std::vector<std::uint8_t> readBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Leaves the verdict to the reader, so the tool tests need to know nothing of the file format. It
// does not tell which program the bytes hold.
bool isGame(const std::vector<std::uint8_t> &bytes) {
    return gtbin::parseGtbin(bytes).program.has_value();
}

// Lists one folder without its subfolders. The iterator's order is unspecified, and the set makes
// two listings comparable. Only names are compared, so a changed content has to be checked
// separately.
std::set<std::string> namesIn(const std::string &folder) {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A valid program of two instructions: loop is instruction 0, so the jump goes back to the wait.
// One test also compares this text with the source file after the run, to show that it was left
// untouched.
const std::string goodSource = "loop: wait 20\njmp loop\n";
// Put into an output file before the run, so that finding a game there afterwards proves the file
// was really written.
const std::string oldContent = "old content";

// What stands at the output path before gtasm writes a game there.
enum class Output { New, Regular, Symlink, DanglingSymlink, LinkToLink };

// What stands at the output path that gtasm must refuse and leave alone.
enum class Refused {
    Folder,
    UnwritableFolder,
    // Tested with /proc/self, where not even root can create a file. This row therefore still runs
    // when the two permission rows are skipped.
    FolderNobodyWrites,
    MissingFolder,
    UnreadFifo,
    ReadOnlyFile
};

} // namespace

// Qt Test keeps the values of a row by their meta type, so the enums are declared before they
// serve as columns. The macro must stand outside any namespace, which is why it comes after the
// closing brace.
Q_DECLARE_METATYPE(Output)
Q_DECLARE_METATYPE(Refused)

class AssemblerTest : public QObject {
    Q_OBJECT

  private slots:
    // The rows come from the table, and currentCase() later finds the entry that belongs to the
    // running row.
    void encodings_data() { addCaseRows(encodingCases); }
    void encodings() {
        const EncodingCase &c = currentCase(encodingCases);
        const gtbin::Program program = programFrom(c.source);
        // Directives such as .const and .alias produce no instruction, so the one under test is at
        // index 0 even when they come first.
        QVERIFY(sameInstruction(program.code[0], c.expected));
        // What the assembler writes, the reader accepts.
        for (const gtbin::Instruction &ins : program.code) {
            // An instruction is valid only in relation to its program: a jump target depends on
            // the number of instructions and an address on the memory size. The loop also covers
            // the instructions after the first, which the table does not describe.
            const std::string problem = gtbin::checkInstruction(
                ins, static_cast<std::uint32_t>(program.code.size()), program.memorySize);
            QVERIFY2(problem.empty(), problem.c_str());
        }
    }

    void programLayout() {
        // The source also has .entry naming a label that is defined further down, and one line
        // that ends in a carriage return and a line feed.
        const gtbin::Program p = programFrom(".seed 0xdeadbeef\n.entry go\nnop\ngo: ldb r1, [b]\n"
                                             "wait 0\r\n.data\na: .word 0x01020304\n"
                                             "b: .pix \"f.0\"\n.space 2, 7\n.memory 100\n");
        QCOMPARE(p.seed, 0xdeadbeefu);
        QCOMPARE(p.entry, 1u);      // .entry sets the entry point to a label
        QCOMPARE(p.code[1].imm, 4); // a data label is the byte offset of its data
        // Nine bytes: four from .word with the lowest first, three from .pix where f is 15 and 0
        // is 0, and two sevens from .space 2, 7. As the word takes four bytes, b is at offset 4.
        const std::vector<std::uint8_t> data = {4, 3, 2, 1, 15, 0xff, 0, 7, 7};
        QVERIFY2(p.data == data, ".word is little-endian, .pix maps '.' to 255, .space fills");
        QCOMPARE(p.memorySize, 100u);
        QCOMPARE(programFrom("nop\n.data\n.byte 1, 2").memorySize, 2u); // defaults to the data
        const gtbin::Program defaults = programFrom("nop");
        QVERIFY2(defaults.entry == 0 && defaults.seed == 0, "entry and seed default to 0");
    }

    void errors_data() { addCaseRows(errorCases); }
    void errors() {
        const ErrorCase &c = currentCase(errorCases);
        const gtasm::AssemblyResult r = gtasm::assemble(c.source, "fixture");
        // front() on an empty list is undefined, so a source that wrongly assembles gets a
        // placeholder text, which the failure message then shows.
        const std::string first = r.errors.empty() ? "(no error)" : r.errors.front();
        // The right message is not enough: a source with a mistake must not yield a program
        // either.
        QVERIFY2(!r.program && first.find(c.message) != std::string::npos,
                 ("expected '" + std::string(c.message) + "', got '" + first + "'").c_str());
    }

    void everyBadLineIsReported() {
        // The good line in the middle shows that the assembler goes on after a mistake and that
        // line numbers still count the lines without one.
        const gtasm::AssemblyResult several = gtasm::assemble("mvo\nnop\nfoo r1\n", "f.gtasm");
        QVERIFY2(several.errors.size() == 2 && several.errors[0].starts_with("f.gtasm:1:1:") &&
                     several.errors[1].starts_with("f.gtasm:3:1:"),
                 "every bad line is reported, each with its own position");
        std::string many;
        for (int i = 0; i < 100; ++i) {
            many += "bad\n";
        }
        // One message for each line would make 100. The fuzz target for the assembler relies on
        // the same bound of 21, so the two numbers have to change together.
        QVERIFY2(gtasm::assemble(many, "f").errors.size() <= 21, "a flood of errors is cut short");
    }

    void toolWritesAGame() {
        const TempFolder folder;
        const std::string source = folder.write("good.gtasm", goodSource);
        const std::string out = folder / "out.gtbin";
        const auto [status, errors] = runTool(folder, source + " " + out);
        QCOMPARE(status, 0);
        QCOMPARE(errors, std::string());
        QVERIFY2(isGame(readBytes(out)), "gtasm writes a file the reader accepts");
        // An ordinary file, not the private one a temporary file starts as.
        QCOMPARE(static_cast<int>(std::filesystem::status(out).permissions()), 0644);
    }

    void toolFailsCleanly_data() {
        // QByteArray is a type that Qt's meta types already know, so unlike the enums it needs no
        // declaration. The values are turned into std::string after they are fetched.
        QTest::addColumn<QByteArray>("arguments");
        QTest::addColumn<QByteArray>("message");
        // The second line, "mov r1,", has seven characters, so the missing operand is reported at
        // column 8.
        QTest::newRow("an error in the source")
            << QByteArray("bad.gtasm out.gtbin")
            << QByteArray("bad.gtasm:2:8: error: expected an operand");
        QTest::newRow("a missing source")
            << QByteArray("missing.gtasm out.gtbin")
            << QByteArray("missing.gtasm: error: cannot open: no such file");
        QTest::newRow("a folder as the source")
            << QByteArray(". out.gtbin") << QByteArray(".: error: not a regular file");
        QTest::newRow("a missing output folder")
            << QByteArray("good.gtasm no/such/dir/x")
            << QByteArray("cannot create a file in no/such/dir: No such file or directory");
    }
    void toolFailsCleanly() {
        QFETCH(QByteArray, arguments);
        QFETCH(QByteArray, message);
        const TempFolder folder;
        folder.write("good.gtasm", goodSource);
        folder.write("bad.gtasm", "nop\nmov r1,\n");
        // Taken after both sources are written and before the tool runs, so any name that appears
        // later comes from the run.
        const std::set<std::string> before = namesIn(folder.path());
        const auto [status, errors] = runTool(folder, arguments.toStdString());
        // The exact value matters: a run stopped by the time limit would give 124, which is also a
        // failure but not a clean one.
        QCOMPARE(status, 1);
        QVERIFY2(errors.find(message.toStdString()) != std::string::npos, errors.c_str());
        // Neither an output nor a temporary file is left behind.
        QVERIFY(namesIn(folder.path()) == before);
    }

    // The output names the source itself: by the same name, another path or a link. Writing
    // the game there would destroy the source.
    void refusesItsOwnSource_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("link"); // made first: "soft NAME" or "hard NAME"
        QTest::newRow("the same name") << QByteArray("good.gtasm") << QByteArray();
        QTest::newRow("another path") << QByteArray("sub/../good.gtasm") << QByteArray();
        QTest::newRow("a symbolic link")
            << QByteArray("link.gtbin") << QByteArray("soft link.gtbin");
        QTest::newRow("a hard link") << QByteArray("hard.gtbin") << QByteArray("hard hard.gtbin");
        QTest::newRow("a link to the source's folder")
            << QByteArray("again/good.gtasm") << QByteArray("soft again");
    }
    void refusesItsOwnSource() {
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, link);
        const TempFolder folder;
        const std::string source = folder.write("good.gtasm", goodSource);
        // The path sub/../good.gtasm resolves only if sub exists, because the system looks up each
        // part of a path in turn.
        std::filesystem::create_directory(folder / "sub");
        // Both prefixes are five characters long, so mid(5) leaves the name: "soft link.gtbin"
        // gives link.gtbin. With an empty value neither branch runs and no link is made.
        if (link.startsWith("soft ")) {
            const std::string name = folder / link.mid(5).toStdString();
            // The link named again leads to the folder, so again/good.gtasm reaches the source
            // through it. The other symbolic link leads to the source directly.
            const std::string target = link == "soft again" ? folder.path() : source;
            QCOMPARE(symlink(target.c_str(), name.c_str()), 0);
        } else if (link.startsWith("hard ")) {
            // The leading colons are needed because the fetched variable link hides the system
            // function of that name.
            QCOMPARE(::link(source.c_str(), (folder / link.mid(5).toStdString()).c_str()), 0);
        }
        struct stat before {};
        QCOMPARE(stat(source.c_str(), &before), 0);
        const std::set<std::string> namesBefore = namesIn(folder.path());

        const auto [status, errors] = runTool(folder, "good.gtasm " + output.toStdString());
        QCOMPARE(status, 1);
        // The whole message is compared, and it must name the output as it was given, not the path
        // it resolves to.
        QVERIFY2(errors == output.toStdString() +
                               ": error: is the source file itself; nothing was written\n",
                 errors.c_str());
        const std::vector<std::uint8_t> bytes = readBytes(source);
        QCOMPARE(std::string(bytes.begin(), bytes.end()), goodSource);
        struct stat after {};
        QCOMPARE(stat(source.c_str(), &after), 0);
        // Equal content would also be found if the source had been replaced by a copy of itself.
        // An unchanged inode number shows that it is still the same file.
        QCOMPARE(after.st_ino, before.st_ino);
        QVERIFY(namesIn(folder.path()) == namesBefore);
    }

    // A pipe with no writer as the source reads as empty at once, never a hang.
    void sourceFromPipes() {
        const TempFolder folder;
        const std::string source = folder.write("good.gtasm", goodSource);
        const std::string fifo = folder / "fifo";
        QCOMPARE(mkfifo(fifo.c_str(), 0600), 0);
        auto [status, errors] = runTool(folder, fifo + " " + (folder / "a.gtbin"));
        QCOMPARE(status, 1);
        QVERIFY2(errors.find("no instructions") != std::string::npos, errors.c_str());

        // Here the pipe has a writer and carries a whole source. gtasm is the last command of the
        // pipeline, so the status is its own.
        std::tie(status, errors) = runShell(folder, "cat " + source + " | " + gtasmCommand +
                                                        " /dev/stdin " + (folder / "b.gtbin"));
        QCOMPARE(status, 0);
        QVERIFY(isGame(readBytes(folder / "b.gtbin")));
    }

    void outputs_data() {
        QTest::addColumn<Output>("kind");
        QTest::addColumn<int>("mode"); // of the file written
        QTest::newRow("a new file") << Output::New << 0644;
        QTest::newRow("an existing file keeps its mode") << Output::Regular << 0600;
        QTest::newRow("through a symbolic link") << Output::Symlink << 0640;
        QTest::newRow("through a link to nothing yet") << Output::DanglingSymlink << 0644;
        QTest::newRow("through a link to a link in another folder") << Output::LinkToLink << 0644;
    }
    void outputs() {
        QFETCH(Output, kind);
        QFETCH(int, mode);
        const TempFolder folder;
        const std::string source = folder.write("good.gtasm", goodSource);
        // Made for every row, because the search for temporary files at the end lists sub
        // whichever kind is tested.
        std::filesystem::create_directory(folder / "sub");
        const std::string out = folder / "out.gtbin";
        std::string target = out; // where the game must land
        switch (kind) {
        case Output::New:
            break;
        case Output::Regular:
            folder.write("out.gtbin", oldContent);
            // Set to 0600, which differs from the 0644 of a newly created file, so that a mode
            // that was kept can be told from a default one.
            chmod(out.c_str(), static_cast<mode_t>(mode));
            break;
        case Output::Symlink:
            target = folder.write("sub/real.gtbin", oldContent);
            chmod(target.c_str(), static_cast<mode_t>(mode));
            QCOMPARE(symlink("sub/real.gtbin", out.c_str()), 0);
            break;
        case Output::DanglingSymlink:
            target = folder / "sub/new.gtbin";
            QCOMPARE(symlink("sub/new.gtbin", out.c_str()), 0);
            break;
        case Output::LinkToLink:
            target = folder / "sub/final.gtbin";
            // A relative link is resolved from the folder that holds it. out leads to sub/middle,
            // and final.gtbin is then looked up in sub, so the game belongs in sub/final.gtbin and
            // not beside out.
            QCOMPARE(symlink("final.gtbin", (folder / "sub/middle").c_str()), 0);
            QCOMPARE(symlink((folder / "sub/middle").c_str(), out.c_str()), 0);
            break;
        }
        // Reads what each link says without following it. With an error code, read_symlink gives
        // an empty path for a name that is missing or is no link, so the same code serves the rows
        // without links.
        const auto links = [&] {
            std::vector<std::string> targets;
            for (const char *name : {"out.gtbin", "sub/middle"}) {
                std::error_code ec;
                targets.push_back(std::filesystem::read_symlink(folder / name, ec).string());
            }
            return targets;
        };
        const std::vector<std::string> linksBefore = links();

        const auto [status, errors] = runTool(folder, source + " " + out);
        QCOMPARE(status, 0);
        QVERIFY2(errors.empty(), errors.c_str());
        QVERIFY2(isGame(readBytes(target)), "the game lands in the file the links lead to");
        // symlink_status does not follow links, so this looks at the target itself and would
        // notice a link put in its place.
        QVERIFY2(std::filesystem::is_regular_file(std::filesystem::symlink_status(target)),
                 "a regular file");
        QCOMPARE(static_cast<int>(std::filesystem::status(target).permissions()), mode);
        QVERIFY2(links() == linksBefore, "every link stays as it was");
        for (const std::string &dir : {folder.path(), folder / "sub"}) {
            for (const std::string &name : namesIn(dir)) {
                QVERIFY2(name.find(".tmp") == std::string::npos, "no temporary file is left");
            }
        }
    }

    void refusesWhatItCannotWrite_data() {
        QTest::addColumn<Refused>("kind");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("a folder") << Refused::Folder << QByteArray("is a folder");
        QTest::newRow("a folder the user cannot write")
            << Refused::UnwritableFolder << QByteArray("Permission denied");
        QTest::newRow("a folder nobody can create files in")
            << Refused::FolderNobodyWrites << QByteArray("cannot create a file in /proc/self");
        QTest::newRow("a folder that does not exist")
            << Refused::MissingFolder << QByteArray("cannot create a file in");
        QTest::newRow("a pipe that nobody reads")
            << Refused::UnreadFifo << QByteArray("is a pipe that nobody reads");
        QTest::newRow("a file the user cannot write")
            << Refused::ReadOnlyFile << QByteArray("Permission denied");
    }
    void refusesWhatItCannotWrite() {
        QFETCH(Refused, kind);
        QFETCH(QByteArray, message);
        const TempFolder folder;
        const std::string source = folder.write("good.gtasm", goodSource);
        std::string out = folder / "out";
        switch (kind) {
        case Refused::Folder:
            std::filesystem::create_directory(out);
            break;
        case Refused::UnwritableFolder:
        case Refused::ReadOnlyFile:
            // Permission bits do not stop root, so gtasm would succeed and the row would fail for
            // the wrong reason. The skip ends only the current row.
            if (geteuid() == 0) {
                QSKIP("root writes everywhere");
            }
            if (kind == Refused::ReadOnlyFile) {
                folder.write("out", oldContent);
                chmod(out.c_str(), 0444);
            } else {
                std::filesystem::create_directory(folder / "locked");
                // The folder can still be listed and entered, but no file can be created in it,
                // neither the output nor a temporary one.
                chmod((folder / "locked").c_str(), 0555);
                out = folder / "locked/out.gtbin";
            }
            break;
        case Refused::FolderNobodyWrites:
            out = "/proc/self/out.gtbin";
            break;
        case Refused::MissingFolder:
            out = folder / "missing/out.gtbin";
            break;
        case Refused::UnreadFifo:
            // Opening a pipe for writing normally waits until someone reads it. If gtasm waited
            // here, the time limit would end it with status 124 instead of 1.
            QCOMPARE(mkfifo(out.c_str(), 0600), 0);
            break;
        }
        struct stat before {};
        // lstat looks at the name itself without following a link. For the rows where nothing
        // stands at the output it fails, and the check after the run then demands that there is
        // still nothing.
        const bool existed = lstat(out.c_str(), &before) == 0;
        const std::set<std::string> namesBefore = namesIn(folder.path());

        const auto [status, errors] = runTool(folder, source + " " + out);
        QCOMPARE(status, 1);
        QVERIFY2(errors.starts_with(out + ": error: ") &&
                     errors.find(message.toStdString()) != std::string::npos,
                 errors.c_str());
        struct stat after {};
        const bool exists = lstat(out.c_str(), &after) == 0;
        QCOMPARE(exists, existed);
        if (existed) {
            QVERIFY2(after.st_ino == before.st_ino && after.st_mode == before.st_mode &&
                         after.st_size == before.st_size,
                     "what stands at the output is left as it is");
        }
        QVERIFY(namesIn(folder.path()) == namesBefore);
    }

    // A pipe or a device is written into, never replaced by a file.
    void writesIntoPipes() {
        const TempFolder folder;
        const std::string source = folder.write("good.gtasm", goodSource);
        const std::string fifo = folder / "fifo";
        QCOMPARE(mkfifo(fifo.c_str(), 0600), 0);
        // The test holds the reading end, so the pipe has a reader when gtasm opens it; the
        // game fits in the pipe's buffer.
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // Without O_NONBLOCK the open itself would wait for a writer, and gtasm is started only
        // after it returns.
        QVERIFY(reader >= 0);
        const int status = runTool(folder, source + " " + fifo).first;
        std::vector<std::uint8_t> received(4096);
        // gtasm has ended by now, so the bytes already wait in the pipe and a single read can
        // fetch them. The status is checked only after close, since a failed QCOMPARE returns at
        // once and would leave the descriptor open.
        const ssize_t n = read(reader, received.data(), received.size());
        close(reader);
        QCOMPARE(status, 0);
        // A failed read gives -1, which as an unsigned size would be enormous. Raising it to 0
        // leaves an empty vector.
        received.resize(static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        QVERIFY2(isGame(received), "the reader gets the whole game");
        struct stat st {};
        QVERIFY(lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));

        // /dev/stdout on a pipe is a link to no file at all.
        const std::string copy = folder / "copy.gtbin";
        // The status of a pipeline is that of its last command, here cat, so it is the copied file
        // that has to show whether gtasm did its work.
        QCOMPARE(
            runShell(folder, gtasmCommand + " " + source + " /dev/stdout | cat >" + copy).first, 0);
        QVERIFY(isGame(readBytes(copy)));
    }
};

QTEST_APPLESS_MAIN(AssemblerTest)
#include "assembler_test.moc"
