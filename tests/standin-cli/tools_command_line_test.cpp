// SPDX-License-Identifier: MIT
// The command lines of gtasm, gtrun and glowtile-display as a user types them: --help and
// --version on standard output with status 0, a bad option or value named on standard error
// with status 2, and nothing else done.
#include "tests/support/shell_command.h"
#include "tests/support/temp_folder.h"

#include <QTest>

#include <fstream>
#include <sstream>
#include <string>

// Runs the built tools through a shell, one table row for each command line, and checks exit
// status, standard output and standard error together. A loop adds the rows that hold for all
// three tools, and the rows after it cover what each tool demands of its own arguments. The
// checking slot splits on the status: success must leave standard error empty, while failure must
// leave standard output empty and end with the hint at --help.
class ToolsCommandLineTest : public QObject {
    Q_OBJECT

  private slots:
    void answers_data() {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out"); // how standard output begins
        QTest::addColumn<QByteArray>("err"); // what standard error holds
        const QByteArray gtasm = GTASM_FILE;
        const QByteArray gtrun = GTRUN_FILE;
        const QByteArray display = GLOWTILE_DISPLAY_FILE;
        struct Tool {
            const char *name;
            QByteArray file;
        };
        for (const Tool &tool :
             {Tool{"gtasm", gtasm}, Tool{"gtrun", gtrun}, Tool{"glowtile-display", display}}) {
            // Held as a QByteArray because two plain C strings cannot be joined with +.
            const QByteArray name = tool.name;
            QTest::newRow(name + " --help")
                << tool.file + " --help" << 0 << "Usage: " + name + " " << QByteArray();
            QTest::newRow(name + " -h wins over a bad option")
                << tool.file + " --bogus -h" << 0 << "Usage: " + name + " " << QByteArray();
            // Only the leading "1." is fixed, so later minor versions still pass.
            QTest::newRow(name + " --version")
                << tool.file + " --version" << 0 << name + " 1." << QByteArray();
            // The expected text runs on into the next line, so the usage must follow the complaint
            // directly.
            QTest::newRow(name + " with an unknown option")
                << tool.file + " --bogus x" << 2 << QByteArray()
                << name + ": unknown option '--bogus'\nUsage: " + name;
        }
        QTest::newRow("gtasm with one file")
            << gtasm + " a.gtasm" << 2 << QByteArray()
            << QByteArray("gtasm: needs a SOURCE and an OUTPUT file");
        QTest::newRow("gtasm with three files") << gtasm + " a b c" << 2 << QByteArray()
                                                << QByteArray("gtasm: one argument too many: 'c'");
        QTest::newRow("gtrun --set without its value")
            << gtrun + " game.gtbin --set" << 2 << QByteArray()
            << QByteArray("gtrun: option '--set' needs a value (STEP:WHAT=HEX)");
        QTest::newRow("gtrun --all with a value")
            << gtrun + " game.gtbin --all=1" << 2 << QByteArray()
            << QByteArray("gtrun: option '--all' takes no value");
        // The -1 is taken as the option's value and then refused for its range, not reported as an
        // unknown option.
        QTest::newRow("glowtile-display with a negative delay")
            << display + " --reply-delay-ms -1" << 2 << QByteArray()
            << QByteArray("glowtile-display: option '--reply-delay-ms' takes a whole number of "
                          "milliseconds from 0 to 60000, not '-1'");
        // One above the limit. The end of the message is enough here, since the expected text is
        // searched for anywhere in standard error.
        QTest::newRow("glowtile-display with a delay over the limit")
            << display + " --reply-delay-ms=60001" << 2 << QByteArray()
            << QByteArray("not '60001'");
        QTest::newRow("glowtile-display --dir without its folder")
            << display + " --quiet --dir" << 2 << QByteArray()
            << QByteArray("glowtile-display: option '--dir' needs a value (DIR)");
        QTest::newRow("glowtile-display with an argument")
            << display + " extra" << 2 << QByteArray()
            << QByteArray("glowtile-display: unexpected argument 'extra'");
    }
    void answers() {
        QFETCH(QByteArray, command);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        const TempFolder folder;
        // With a time limit: a stand-in that started serving instead would hang the test.
        const auto [exitStatus, errors] =
            runShell(folder, "timeout 20 " + command.toStdString() + " >" + (folder / "out"));
        std::ifstream in(folder / "out");
        std::stringstream output;
        // For an empty file this sets the fail bit on output, but str() still returns an empty
        // string, which the failure branch needs.
        output << in.rdbuf();
        QCOMPARE(exitStatus, status);
        // Rows that expect an error have an empty prefix, which matches anything; the branch below
        // makes the real check for them.
        QVERIFY2(output.str().starts_with(out.toStdString()), output.str().c_str());
        if (status == 0) {
            QVERIFY2(errors.empty(), errors.c_str());
            // The test for emptiness comes first because back() on an empty string is undefined.
            QVERIFY(!output.str().empty() && output.str().back() == '\n');
        } else {
            QVERIFY2(output.str().empty(), output.str().c_str());
            QVERIFY2(errors.find(err.toStdString()) != std::string::npos, errors.c_str());
            QVERIFY2(errors.ends_with(" --help' for more information.\n"), errors.c_str());
        }
    }
};

QTEST_APPLESS_MAIN(ToolsCommandLineTest)
#include "tools_command_line_test.moc"
