// SPDX-License-Identifier: MIT
// The gtrun tool: its exit status and message for a game that does not load, a game that
// faults (1) and arguments that are no numbers in range (2); a good run exits with 0.
#include "tests/support/shell_command.h"
#include "tests/support/temp_folder.h"

#include <QTest>

#include <cstdlib>
#include <string>

#include <sys/stat.h>

namespace {

// Runs gtrun through the shell with one argument list after another and compares its exit status
// and error text with the row's. For every row the test builds a new folder with a pipe and a game
// that faults, assembled by gtasm, so that rows can name both by relative paths. The working game,
// keys.gtbin, is taken from the games folder instead.
const std::string games = GAMES_DIR;
// With a time limit, so that a run that never ends fails the test (status 124).
const std::string gtrunCommand = std::string("timeout 20 ") + GTRUN_FILE;

} // namespace

class GtrunTest : public QObject {
    Q_OBJECT

  private slots:
    void exitStatus_data() {
        QTest::addColumn<QByteArray>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("message"); // in the error output
        const QByteArray keys = QByteArray::fromStdString(games + "/keys.gtbin");

        QTest::newRow("a good run") << keys + " 5 --set 2:pad0=0x0800" << 0 << QByteArray();
        QTest::newRow("a missing game")
            << QByteArray("missing.gtbin 5") << 1
            << QByteArray("gtrun: missing.gtbin: the game did not load: cannot open: no such file");
        QTest::newRow("a folder as the game")
            << QByteArray(". 5") << 1
            << QByteArray("gtrun: .: the game did not load: not a regular file");
        // The refusal has to come before any waiting for a writer, or the time limit would end the
        // run with 124.
        QTest::newRow("a pipe with no writer as the game")
            << QByteArray("fifo 5") << 1 << QByteArray("the game did not load: not a regular file");
        // Each wait ends a step, so the two waits take up steps 1 and 2. Instructions count from
        // 0: the waits are 0 and 1, mov is 2 and div is 3, reached in step 3.
        QTest::newRow("a game that faults")
            << QByteArray("faults.gtbin 5") << 1
            << QByteArray(
                   "the game stopped with an error at step 3: division by zero at instruction 3");
        QTest::newRow("steps with letters")
            << keys + " 12abc" << 2 << QByteArray("STEPS is '12abc', not a number from 1 to");
        // This number is too large even for 64 bits, so reading it fails. The next row fits easily
        // and is only one over the limit, which tests the range check itself.
        QTest::newRow("steps that overflow")
            << keys + " 99999999999999999999" << 2 << QByteArray("not a number from 1 to");
        QTest::newRow("steps over the limit")
            << keys + " 1000000001" << 2 << QByteArray("not a number from 1 to 1000000000");
        QTest::newRow("zero steps") << keys + " 0" << 2 << QByteArray("not a number from 1");
        QTest::newRow("a negative step count") << keys + " -5" << 2 << QByteArray("'-5'");
        QTest::newRow("a key value with letters after it")
            << keys + " 5 --set 1:pad0=0800zz" << 2
            << QByteArray("is not a hexadecimal number from 0 to FFFF");
        // Hexadecimal 10000 is 65536, one more than the largest 16-bit value, FFFF.
        QTest::newRow("a key value over 16 bits")
            << keys + " 5 --set 1:pad0=10000" << 2 << QByteArray("not a hexadecimal number");
        QTest::newRow("a negative key value")
            << keys + " 5 --set 1:pad0=-1" << 2 << QByteArray("not a hexadecimal number");
        QTest::newRow("a set step with letters")
            << keys + " 5 --set 1x:keys=1" << 2 << QByteArray("the step of --set 1x:keys=1");
        QTest::newRow("a set step before the first")
            << keys + " 5 --set 0:keys=1" << 2 << QByteArray("not a number from 1 to");
        QTest::newRow("an unknown target")
            << keys + " 5 --set 1:pad2=1" << 2 << QByteArray("'pad2', which is none of");
        QTest::newRow("--set without its value") << keys + " 5 --set" << 2 << QByteArray("--set");
        QTest::newRow("an unknown option")
            << keys + " --fast" << 2 << QByteArray("unknown option '--fast'");
        QTest::newRow("no game") << QByteArray("") << 2 << QByteArray("no game file given");
    }
    void exitStatus() {
        QFETCH(QByteArray, arguments);
        QFETCH(int, status);
        QFETCH(QByteArray, message);
        const TempFolder folder;
        QCOMPARE(mkfifo((folder / "fifo").c_str(), 0600), 0);
        // An instruction that divides by zero in the third step, after two good ones.
        QCOMPARE(std::system((std::string(GTASM_FILE) + " " +
                              folder.write("faults.gtasm", "wait 10\nwait 10\nmov r1, 0\n"
                                                           "div r1, r1, r1\nwait 10\n") +
                              " " + (folder / "faults.gtbin"))
                                 .c_str()),
                 0);
        // Normal output is thrown away, so the text that comes back holds only what was written as
        // errors.
        const auto [exitStatus, errors] =
            runShell(folder, gtrunCommand + " " + arguments.toStdString() + " >/dev/null");
        // An exact comparison keeps a failed run (1), wrong arguments (2) and a run stopped by the
        // time limit (124) apart.
        QCOMPARE(exitStatus, status);
        QVERIFY2(errors.find(message.toStdString()) != std::string::npos, errors.c_str());
        // The good run expects no message, and an empty text is found in any output, so silence
        // has to be checked separately.
        if (status == 0) {
            QCOMPARE(errors, std::string());
        }
    }
};

QTEST_APPLESS_MAIN(GtrunTest)
#include "gtrun_test.moc"
