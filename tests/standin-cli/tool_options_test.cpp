// SPDX-License-Identifier: MIT
// The stand-in tools' shared command-line parser: options with and without values, operands,
// "--", help and version winning, and every usage error naming the argument it is about.
#include "standins/standin-cli/tool_options.h"

#include <QTest>

#include <string>
#include <vector>

// Runs the command-line parser on a made-up tool with one flag and one option that takes a value,
// and compares what comes back. Each row of parses_data() goes through parse(), which builds an
// argument array like main()'s, and the options of a plain run through optionsOf(), which flattens
// them into one string. The number rows pass their text straight to parseNumber(), and answers()
// checks the help, the usage error and the returned status. The declaration here lets a test table
// hold an Action in a column.
Q_DECLARE_METATYPE(cli::ParsedCommandLine::Action)

namespace {

// A parsed option carries an index into this table, so optionsOf() looks names up here. An empty
// second field marks a flag; the line break in the last text lets answers() check how the help
// continues a line.
constexpr cli::OptionSpec kOptions[] = {
    {"quiet", "", "say less"},
    {"dir", "DIR", "where to work\nin two lines"},
};
constexpr cli::ToolSpec kTool{"tool", "[OPTION]... FILE", "Does a thing.", kOptions,
                              "Exit status: 0."};

cli::ParsedCommandLine parse(const QStringList &args) {
    std::vector<std::string> storage{"tool"};
    for (const QString &arg : args) {
        storage.push_back(arg.toStdString());
    }
    // Pointers are taken only once storage is complete: a push_back that reallocates it would move
    // the strings and leave earlier pointers dangling.
    std::vector<const char *> argv;
    for (const std::string &arg : storage) {
        argv.push_back(arg.c_str());
    }
    // Both vectors die on return, so the result must hold its own copies of the text. No null
    // pointer ends argv; the count alone bounds it.
    return cli::parseCommandLine(kTool, static_cast<int>(argv.size()), argv.data());
}

// The options given as "name" or "name=value", joined by spaces.
QString optionsOf(const cli::ParsedCommandLine &parsed) {
    QStringList given;
    for (const cli::GivenOption &option : parsed.options) {
        QString text = QString::fromUtf8(kOptions[option.index].name.data(),
                                         qsizetype(kOptions[option.index].name.size()));
        // The = goes in even when the value is empty, so --dir= reads as dir= and not as a flag.
        if (!kOptions[option.index].valueName.empty()) {
            text += "=" + QString::fromStdString(option.value);
        }
        given << text;
    }
    return given.join(' ');
}

} // namespace

class ToolOptionsTest : public QObject {
    Q_OBJECT

  private slots:
    // The options and operands columns are compared in Run rows alone; the action and the error
    // text count in every row.
    void parses_data() {
        using A = cli::ParsedCommandLine::Action;
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<A>("action");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QStringList>("operands");
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing") << QStringList{} << A::Run << "" << QStringList{} << "";
        QTest::newRow("options among the operands")
            << QStringList{"a", "--quiet", "b", "--dir", "d"} << A::Run << "quiet dir=d"
            << QStringList{"a", "b"} << "";
        // The first = splits name from value, so x=y stays whole, and nothing after = is an empty
        // value, not a missing one. A repeated option is kept twice, in order.
        QTest::newRow("a value after =, also empty or with =")
            << QStringList{"--dir=x=y", "--dir="} << A::Run << "dir=x=y dir=" << QStringList{}
            << "";
        // --dir still needs a value, so it takes -1 as one; -5 standing alone is refused further
        // down.
        QTest::newRow("a value that begins with a dash")
            << QStringList{"--dir", "-1"} << A::Run << "dir=-1" << QStringList{} << "";
        QTest::newRow("-- ends the options") << QStringList{"--", "--quiet", "--", "-x"} << A::Run
                                             << "" << QStringList{"--quiet", "--", "-x"} << "";
        QTest::newRow("a lone dash is an operand")
            << QStringList{"-"} << A::Run << "" << QStringList{"-"} << "";
        QTest::newRow("help") << QStringList{"--help"} << A::Help << "" << QStringList{} << "";
        QTest::newRow("-h after an operand")
            << QStringList{"a", "-h"} << A::Help << "" << QStringList{"a"} << "";
        QTest::newRow("version") << QStringList{"--version"} << A::Version << "" << QStringList{}
                                 << "";
        QTest::newRow("help wins over the version")
            << QStringList{"--version", "--help"} << A::Help << "" << QStringList{} << "";
        // Parsing has to go on past a bad argument to find --version, and the error already met
        // must then be gone: the error column is empty.
        QTest::newRow("the version wins over an error")
            << QStringList{"--bogus", "--version"} << A::Version << "" << QStringList{} << "";
        QTest::newRow("help after -- is an operand")
            << QStringList{"--", "--help"} << A::Run << "" << QStringList{"--help"} << "";
        // The first error is the one reported: --worse goes unmentioned.
        QTest::newRow("an unknown long option")
            << QStringList{"a", "--bogus", "--worse"} << A::Error << "" << QStringList{"a"}
            << "unknown option '--bogus'";
        QTest::newRow("an unknown option with a value")
            << QStringList{"--bogus=1"} << A::Error << "" << QStringList{}
            << "unknown option '--bogus'";
        QTest::newRow("an unknown short option")
            << QStringList{"-q"} << A::Error << "" << QStringList{} << "unknown option '-q'";
        QTest::newRow("a negative number is no operand")
            << QStringList{"-5"} << A::Error << "" << QStringList{} << "unknown option '-5'";
        QTest::newRow("a flag with a value") << QStringList{"--quiet=yes"} << A::Error << ""
                                             << QStringList{} << "option '--quiet' takes no value";
        QTest::newRow("help with a value") << QStringList{"--help=yes"} << A::Error << ""
                                           << QStringList{} << "option '--help' takes no value";
        QTest::newRow("a value missing at the end")
            << QStringList{"a", "--dir"} << A::Error << "" << QStringList{"a"}
            << "option '--dir' needs a value (DIR)";
    }
    void parses() {
        QFETCH(QStringList, args);
        QFETCH(cli::ParsedCommandLine::Action, action);
        QFETCH(QString, options);
        QFETCH(QStringList, operands);
        QFETCH(QString, error);
        const cli::ParsedCommandLine parsed = parse(args);
        QCOMPARE(parsed.action, action);
        if (action == cli::ParsedCommandLine::Action::Run) {
            QCOMPARE(optionsOf(parsed), options);
            QStringList got;
            for (const std::string &operand : parsed.operands) {
                got << QString::fromStdString(operand);
            }
            QCOMPARE(got, operands);
        }
        QCOMPARE(QString::fromStdString(parsed.error), error);
    }

    void numbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("base");
        QTest::addColumn<qint64>("value"); // -1: refused; the largest is 60000, or FFFF in hex
        QTest::newRow("zero") << "0" << 10 << qint64(0);
        QTest::newRow("the largest") << "60000" << 10 << qint64(60000);
        QTest::newRow("one too many") << "60001" << 10 << qint64(-1);
        QTest::newRow("negative") << "-1" << 10 << qint64(-1);
        QTest::newRow("a plus sign") << "+1" << 10 << qint64(-1);
        QTest::newRow("letters after it") << "12abc" << 10 << qint64(-1);
        QTest::newRow("a space before it") << " 1" << 10 << qint64(-1);
        QTest::newRow("empty") << "" << 10 << qint64(-1);
        // Far above what 64 bits hold (about 1.8e19): it has to be refused, not wrapped round to a
        // small number that passes.
        QTest::newRow("overflow") << "99999999999999999999999" << 10 << qint64(-1);
        QTest::newRow("hexadecimal") << "ffff" << 16 << qint64(0xFFFF);
        // 10000 in base 16 is 65536, one more than 0xFFFF.
        QTest::newRow("hexadecimal over the largest") << "10000" << 16 << qint64(-1);
    }
    void numbers() {
        QFETCH(QString, text);
        QFETCH(int, base);
        QFETCH(qint64, value);
        const std::string bytes = text.toStdString();
        const std::optional<std::uint64_t> parsed =
            cli::parseNumber(bytes, base == 16 ? 0xFFFF : 60000, base);
        // No accepted value may exceed 65535, so -1 can stand for a refusal without clashing with
        // a real number.
        QCOMPARE(parsed ? qint64(*parsed) : qint64(-1), value);
    }

    // The help lists every option with its value and the built-in ones; a usage error names
    // the tool, says what was wrong and points at --help, with status 2.
    void answers() {
        const std::string help = cli::helpText(kTool);
        QVERIFY2(help.starts_with("Usage: tool [OPTION]... FILE\nDoes a thing.\n"), help.c_str());
        QVERIFY2(help.find("\n      --dir DIR         where to work\n"
                           "                        in two lines\n") != std::string::npos,
                 help.c_str());
        for (const char *line :
             {"      --quiet ", "  -h, --help ", "      --version ", "\nExit status: 0.\n"}) {
            QVERIFY2(help.find(line) != std::string::npos, line);
        }
        QCOMPARE(cli::versionText(kTool).substr(0, 5), std::string("tool "));

        std::FILE *err = std::tmpfile();
        QCOMPARE(cli::answerCommandLine(kTool, parse({"--dir"}), stdout, err), 2);
        // C requires a repositioning between writing a stream and reading it back; this one also
        // returns to the start.
        std::rewind(err);
        char text[256] = {};
        const std::size_t n = std::fread(text, 1, sizeof text - 1, err);
        std::fclose(err);
        QCOMPARE(std::string(text, n), std::string("tool: option '--dir' needs a value (DIR)\n"
                                                   "Usage: tool [OPTION]... FILE\n"
                                                   "Try 'tool --help' for more information.\n"));
        // Arguments that ask for a plain run yield -1, which tells them apart from the 2 of a
        // usage error.
        QCOMPARE(cli::answerCommandLine(kTool, parse({"a"}), stdout, stderr), -1);
    }
};

QTEST_APPLESS_MAIN(ToolOptionsTest)
#include "tool_options_test.moc"
