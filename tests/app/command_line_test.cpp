// SPDX-License-Identifier: MIT
// The program's own options, Qt's options taken out before Qt starts, and the argument text
// left for the start-up.
#include "app/command_line.h"
#include "app/stop_signals.h"
#include "app/toolkit_options.h"

#include <QProcess>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <memory>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

// Checks the parsing and answering functions within the test process, then the built program and
// the stop signals through child processes. A function ending in _data fills a table, and Qt Test
// runs the function of the same name once for each row, which fetches the columns by name. parse
// builds an argv as main would get it, and answer catches the printed text in temporary files.
// Declaring the metatype lets the Action enum be a table column.
Q_DECLARE_METATYPE(CommandLine::Action)

namespace {

CommandLine parse(const QStringList &args) {
    std::vector<QByteArray> storage = {QByteArrayLiteral("glowtile-simulator")};
    for (const QString &arg : args)
        storage.push_back(arg.toLocal8Bit());
    // The pointers are taken once storage is complete, and storage lives through the call, so none
    // of them dangles. The closing nullptr is not counted: two arguments give an argc of 3 and an
    // argv of 4 entries.
    std::vector<char *> argv;
    for (QByteArray &arg : storage)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    return parseCommandLine(static_cast<int>(storage.size()), argv.data());
}

// What answerCommandLine writes to out and to err, and its status.
struct Answer {
    int status;
    QByteArray out;
    QByteArray err;
};

QByteArray readAll(std::FILE *file) {
    // Writing left the position at the end of the file, so without going back nothing would be
    // read.
    std::rewind(file);
    QByteArray text;
    // An int, as a char could not tell the byte 0xFF from EOF.
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += static_cast<char>(c);
    return text;
}

Answer answer(const CommandLine &commandLine) {
    // The temporary files vanish when the pointers close them, also if a later step throws.
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> out(std::tmpfile(), &std::fclose);
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> err(std::tmpfile(), &std::fclose);
    const int status = answerCommandLine(commandLine, out.get(), err.get());
    return {status, readAll(out.get()), readAll(err.get())};
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT
  private slots:
    void parses_data() {
        using A = CommandLine::Action;
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<A>("action");
        // Text is expected only with Run and error only with Error, even where a game was named:
        // "a.gtbin" followed by "-h" leaves no text.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("none") << QStringList{} << A::Run << ""
                              << "";
        QTest::newRow("plain game")
            << QStringList{"games/demo.gtbin"} << A::Run << "games/demo.gtbin"
            << "";
        // Arguments are joined by one space, and their own spaces and quotes stay: " a", "\"b c\""
        // and "d " become " a \"b c\" d ", with the outer spaces kept.
        QTest::newRow("joined unchanged")
            << QStringList{" a", "\"b c\"", "d "} << A::Run << " a \"b c\" d "
            << "";
        QTest::newRow("empty argument") << QStringList{""} << A::Run << ""
                                        << "";
        QTest::newRow("lone dash is an argument") << QStringList{"-"} << A::Run << "-"
                                                  << "";
        QTest::newRow("help") << QStringList{"--help"} << A::Help << ""
                              << "";
        QTest::newRow("short help after a game") << QStringList{"a.gtbin", "-h"} << A::Help << ""
                                                 << "";
        QTest::newRow("version") << QStringList{"--version"} << A::Version << ""
                                 << "";
        // Help comes second here, so this row fails if the first option found simply decides.
        QTest::newRow("help wins over version")
            << QStringList{"--version", "--help"} << A::Help << ""
            << "";
        QTest::newRow("help wins over unknown") << QStringList{"--bogus", "--help"} << A::Help << ""
                                                << "";
        // Of several unknown options the first is named, here --bogus and not -x.
        QTest::newRow("unknown") << QStringList{"a.gtbin", "--bogus", "-x"} << A::Error << ""
                                 << "unknown option '--bogus'";
        QTest::newRow("option with a value is unknown")
            << QStringList{"--help=yes"} << A::Error << ""
            << "unknown option '--help=yes'";
        QTest::newRow("double dash ends options")
            << QStringList{"--", "--help", "-x"} << A::Run << "--help -x"
            << "";
        // Only the first "--" is dropped; after it a second one is plain text like any other,
        // which gives "a -- b".
        QTest::newRow("second double dash kept")
            << QStringList{"a", "--", "--", "b"} << A::Run << "a -- b"
            << "";
        QTest::newRow("options before double dash still count")
            << QStringList{"--version", "--", "a"} << A::Version << ""
            << "";
    }
    void parses() {
        QFETCH(QStringList, args);
        QFETCH(CommandLine::Action, action);
        QFETCH(QString, text);
        QFETCH(QString, error);
        const CommandLine result = parse(args);
        QCOMPARE(result.action, action);
        QCOMPARE(QString::fromStdString(result.argumentText), text);
        QCOMPARE(QString::fromStdString(result.error), error);
    }

    // Opening a recording from a file manager hands its path where a game goes.
    void aRecordingInPlaceOfTheGameIsPlayedBack() {
        // The rows pin down the rule: the ending must come last, its case does not matter, and
        // quotes around the path are taken off. A name that is nothing but the ending is no
        // recording.
        const struct {
            const char *text;
            const char *recording; // nullptr: none
        } cases[] = {
            {"", nullptr},
            {"games/pong.gtbin", nullptr},
            {"runs/pong.gtreplay", "runs/pong.gtreplay"},
            {"\"my runs/Pong.GTREPLAY\"", "my runs/Pong.GTREPLAY"},
            {".gtreplay", nullptr},
            {"pong.gtreplay.gtbin", nullptr},
        };
        for (const auto &c : cases) {
            const std::optional<std::string> found = recordingInPlaceOfGame(c.text);
            // All cases run in one loop rather than as table rows, so the text is given as the
            // message to show which one failed.
            QVERIFY2(c.recording ? found == std::string(c.recording) : !found, c.text);
        }
    }
    void reloadOnChangeIsAnOptionOfItsOwn() {
        const CommandLine on = parse({"--reload-on-change", "a.gtbin"});
        QCOMPARE(on.action, CommandLine::Action::Run);
        QVERIFY(on.reloadOnChange);
        QCOMPARE(QString::fromStdString(on.argumentText), QStringLiteral("a.gtbin"));
        // After "--" it names the game, as any other text does.
        const CommandLine named = parse({"--", "--reload-on-change"});
        QVERIFY(!named.reloadOnChange);
        QCOMPARE(QString::fromStdString(named.argumentText), QStringLiteral("--reload-on-change"));
        // Without the option the setting must be off.
        QVERIFY(!parse({"a.gtbin"}).reloadOnChange);
        QVERIFY(answer(parse({"--help"})).out.contains("--reload-on-change"));
    }

    void answers() {
        const Answer help = answer(parse({"--help"}));
        QCOMPARE(help.status, 0);
        QVERIFY(help.out.startsWith("Usage: glowtile-simulator "));
        // The usage names both forms of the command line.
        QVERIFY(help.out.contains("\n  or:  glowtile-simulator --test "));
        QVERIFY(help.err.isEmpty());

        const Answer version = answer(parse({"--version"}));
        QCOMPARE(version.status, 0);
        QVERIFY(
            QRegularExpression("^glowtile-simulator \\d+\\.\\d+").match(version.out).hasMatch());

        // A bad option goes to err alone, the reason first and the usage after it, with status 2.
        const Answer unknown = answer(parse({"--bogus"}));
        QCOMPARE(unknown.status, 2);
        QVERIFY(unknown.out.isEmpty());
        QVERIFY(unknown.err.startsWith("glowtile-simulator: unknown option '--bogus'\nUsage: "));

        const Answer run = answer(parse({"a.gtbin"}));
        // -1 is not an exit status but the sign that there was nothing to answer and the program
        // should go on to run.
        QCOMPARE(run.status, -1);
        QVERIFY(run.out.isEmpty() && run.err.isEmpty());
    }

    void toolkitOptions_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("none of Qt's")
            << QStringList{"a", "--bogus", "-"} << QStringList{"a", "--bogus", "-"};
        // One dash or two are both recognised. An option that takes a value removes the next
        // argument as well: "offscreen" and "fusion" go, while "-reverse" takes none and "a" after
        // "offscreen" stays.
        QTest::newRow("with their values")
            << QStringList{"-platform", "offscreen", "a", "--style", "fusion", "-reverse"}
            << QStringList{"a"};
        QTest::newRow("joined values")
            << QStringList{"-style=fusion", "--stylesheet=x.qss", "-qmljsdebugger=port:1", "a"}
            << QStringList{"a"};
        // The joined form counts only for the options that accept it; these two are left for the
        // program's own parser to judge.
        QTest::newRow("a joined value where Qt takes none")
            << QStringList{"-platform=offscreen", "-reverse=1"}
            << QStringList{"-platform=offscreen", "-reverse=1"};
        // The argument after an option with a value is taken whatever it looks like, so this
        // --help is a window title and does not ask for help.
        QTest::newRow("a value that looks like an option")
            << QStringList{"-qwindowtitle", "--help"} << QStringList{};
        // With no value to follow it, the option is left where it is.
        QTest::newRow("a value missing at the end")
            << QStringList{"a", "-platform"} << QStringList{"a", "-platform"};
        // Names must match in full; a mere beginning such as "-platform" in "-platformx" is not
        // enough.
        QTest::newRow("a longer name")
            << QStringList{"-platformx", "-reversed"} << QStringList{"-platformx", "-reversed"};
        // "--" does not stop the removal of Qt's options, but it is itself kept, since
        // parseCommandLine still needs it to end the program's own.
        QTest::newRow("after --, as Qt takes them")
            << QStringList{"--", "-reverse", "a"} << QStringList{"--", "a"};
    }
    void toolkitOptions() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, left);
        std::vector<QByteArray> storage = {QByteArrayLiteral("glowtile-simulator")};
        for (const QString &arg : args)
            storage.push_back(arg.toLocal8Bit());
        // No closing nullptr this time, so argv.size() is the exact argc.
        std::vector<char *> argv;
        for (QByteArray &arg : storage)
            argv.push_back(arg.data());
        const std::vector<char *> kept =
            withoutToolkitOptions(static_cast<int>(argv.size()), argv.data());
        QCOMPARE(QByteArray(kept.at(0)), QByteArray("glowtile-simulator"));
        QStringList got;
        // Starts after the program name and goes to the very end, so a closing null pointer in
        // kept would show as an extra string and fail the comparison.
        for (std::size_t i = 1; i < kept.size(); ++i)
            got << QString::fromLocal8Bit(kept[i]);
        QCOMPARE(got, left);
    }

    // The program itself without any display: its options and unknown ones are answered
    // before Qt, which would abort for want of a display, starts.
    void answersWithoutADisplay_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out"); // how standard output begins
        QTest::addColumn<QByteArray>("err"); // how standard error begins
        const QByteArray unknown = "glowtile-simulator: unknown option ";
        QTest::newRow("an unknown option")
            << QStringList{"--no-such-option"} << 2 << QByteArray()
            << unknown + "'--no-such-option'\nUsage: glowtile-simulator ";
        // "xcb" has to go together with -platform, and -reverse by itself, for -x to be the first
        // unknown option.
        QTest::newRow("an unknown option among Qt's")
            << QStringList{"-platform", "xcb", "-reverse", "-x", "a.gtbin"} << 2 << QByteArray()
            << unknown + "'-x'";
        QTest::newRow("help among Qt's")
            << QStringList{"-style", "fusion", "--help"} << 0
            << QByteArray("Usage: glowtile-simulator ") << QByteArray();
        // The expected text fixes the major version at 1, so it has to change along with that
        // number.
        QTest::newRow("the version") << QStringList{"--version", "--bogus"} << 0
                                     << QByteArray("glowtile-simulator 1.") << QByteArray();
    }
    void answersWithoutADisplay() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Taken out so that neither a display nor a platform chosen in the tester's own
        // environment can let Qt start and hide a late answer.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(GLOWTILE_SIMULATOR_FILE), args);
        QVERIFY(program.waitForFinished(20000));
        // Windows ends a text line with CR LF.
        const QByteArray output = program.readAllStandardOutput().replace("\r\n", "\n");
        const QByteArray errors = program.readAllStandardError().replace("\r\n", "\n");
        // An abort inside Qt counts as a crash and is caught here, before the exit code is
        // compared.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), status);
        // Every text starts with an empty one, so the second condition is needed: where nothing is
        // expected, nothing may have been printed.
        QVERIFY2(output.startsWith(out) && (out.isEmpty() == output.isEmpty()), output);
        QVERIFY2(errors.startsWith(err) && (err.isEmpty() == errors.isEmpty()), errors);
    }

#ifndef _WIN32
    // A run without a window that a stop signal cannot reach where it waits (a call that does
    // not return) still ends once the grace is over, with the status of that signal.
    void aStopSignalEndsARunThatWaitsForGood() {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child must not leave this block, or it would carry on with the tests as a second
        // copy of the parent.
        if (child == 0) {
            // Set up before the signal is raised; otherwise SIGTERM would end the child by its
            // default action.
            const StopSignals stopSignals(1);
            ::raise(SIGTERM);
            // pause returns after a handled signal, so the loop is what keeps the child waiting
            // for good.
            for (;;)
                ::pause();
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // False for a child killed by a signal, so the child has to exit by itself. With SIGTERM
        // being 15, the status expected is 143.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 128 + SIGTERM);
    }
#endif
};

// Runs the tests with a QCoreApplication, so they need no display themselves.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
