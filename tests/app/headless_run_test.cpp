// SPDX-License-Identifier: MIT
// The program run as a game's CI runs it: headless games alone, the files it is told to write
// and those it must never replace, games that cannot be played, many recordings at once with
// their JUnit report, the README's CI recipe exactly as written; and a window's recording
// that outlives the end of its program.
#include "tests/support/case_rows.h"
#include "tests/support/temp_folder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

#include <functional>
#include <memory>
#include <optional>

#include <csignal>

#include <sys/mount.h>
#include <sys/stat.h>

namespace {

const QString kProgram = QStringLiteral(GLOWTILE_SIMULATOR_FILE);
// The program that --test runs: this build's, or a copy beside a 32-bit build's library, which
// then runs in its host.
QString testedProgram = kProgram;

struct Run {
    int status = -1;
    QString out;
    QString err;
};

Run run(const TempFolder &folder, const QStringList &args, const QString &which = kProgram) {
    QProcess program;
    program.setWorkingDirectory(QString::fromStdString(folder.path()));
    program.start(which, args);
    // Only a bound for a hung run: every case ends in well under a second.
    if (!program.waitForFinished(60000))
        program.kill();
    program.waitForFinished();
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            QString::fromLocal8Bit(program.readAllStandardOutput()),
            QString::fromLocal8Bit(program.readAllStandardError())};
}

QByteArray contents(const std::string &path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void copyGame(const TempFolder &folder, const std::string &game, const std::string &as) {
    std::filesystem::copy_file(std::string(GAMES_DIR) + "/" + game + ".gtbin", folder / as,
                               std::filesystem::copy_options::overwrite_existing);
}

// pong.gtbin and rec.gtreplay, 40 steps of it, in the folder.
void pongAndRecording(const TempFolder &folder) {
    copyGame(folder, "pong", "pong.gtbin");
    const Run made = run(folder, {"--headless", "pong.gtbin", "--until-step", "40",
                                  "--record-inputs", "rec.gtreplay"});
    if (made.status != 0)
        qFatal("cannot record: %s", qPrintable(made.err));
}

// rec.gtreplay cut in the middle of a line, as a full disk or a kill leaves it.
void cutRecording(const TempFolder &folder) {
    pongAndRecording(folder);
    std::filesystem::resize_file(folder / "rec.gtreplay",
                                 std::filesystem::file_size(folder / "rec.gtreplay") * 2 / 3);
}

// The test cases of a JUnit report by name, each with its failure's message (empty: passed).
std::vector<std::pair<QString, QString>> junitCases(const QByteArray &report) {
    std::vector<std::pair<QString, QString>> cases;
    QXmlStreamReader xml(report);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("testcase"))
            cases.emplace_back(xml.attributes().value("name").toString(), QString());
        if (xml.name() == QLatin1String("failure") && !cases.empty())
            cases.back().second = xml.attributes().value("message").toString();
    }
    if (xml.hasError())
        qFatal("the report does not read: %s", qPrintable(xml.errorString()));
    return cases;
}

// A game that never shows a picture and never ends, and a recording of it that claims the
// most steps a recording may hold: a check of it runs for minutes unless it is stopped.
void stillGameAndRecording(const TempFolder &folder) {
    const std::string source = folder.write("still.gtasm", std::string("still: wait 1000\n"
                                                                       "       jmp still\n"));
    QProcess gtasm;
    gtasm.start(QStringLiteral(GTASM),
                {QString::fromStdString(source), QString::fromStdString(folder / "still.gtbin")});
    if (!gtasm.waitForFinished() || gtasm.exitCode() != 0)
        qFatal("gtasm failed");
    QFile game(QString::fromStdString(folder / "still.gtbin"));
    game.open(QIODevice::ReadOnly);
    const QByteArray sha256 = QCryptographicHash::hash(game.readAll(), QCryptographicHash::Sha256);
    folder.write("still.gtreplay", "glowtile-replay 1\ngame still.gtbin\nsha256 " +
                                       sha256.toHex().toStdString() + "\nend 4294967295\n");
}

// What /proc tells of a process: whether it has a handler for the signal, its children
// (with their command lines), and whether it has ended (a zombie that nobody reaps has).
bool catches(qint64 pid, int signal) {
    const QByteArray status = contents("/proc/" + std::to_string(pid) + "/status");
    const qsizetype at = status.indexOf("SigCgt:");
    return at >= 0 && (status.mid(at + 7, status.indexOf('\n', at) - at - 7)
                           .trimmed()
                           .toULongLong(nullptr, 16) >>
                       (signal - 1)) &
                          1;
}
std::vector<std::pair<qint64, QByteArray>> childrenOf(qint64 pid) {
    std::vector<std::pair<qint64, QByteArray>> children;
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const QByteArray stat = contents(entry.path().string() + "/stat");
        const qsizetype end = stat.lastIndexOf(')');
        if (end < 0 || stat.mid(end + 2).split(' ').value(1).toLongLong() != pid)
            continue;
        children.emplace_back(stat.left(stat.indexOf(' ')).toLongLong(),
                              contents(entry.path().string() + "/cmdline"));
    }
    return children;
}
bool ended(qint64 pid) {
    const QByteArray stat = contents("/proc/" + std::to_string(pid) + "/stat");
    return stat.isEmpty() || stat.mid(stat.lastIndexOf(')') + 2).startsWith('Z');
}

struct Case {
    const char *name;
    std::function<void(const TempFolder &)> place;
    QStringList args;
    int status;
    const char *says; // a part of standard error, or nullptr for none
    // Files that must be exactly as they were placed.
    std::vector<std::string> kept;
};

const Case kCases[] = {
    {"a game alone, its pictures zoomed",
     pongAndRecording,
     {"--headless", "pong.gtbin", "--until-step", "30", "--picture-at", "10=a.png",
      "--picture-at=30=b.png", "--zoom", "2", "--gif", "a.gif"},
     0,
     nullptr,
     {}},
    {"a picture through another's link",
     [](const TempFolder &f) {
         pongAndRecording(f);
         f.write("victim", std::string("mine"));
         std::filesystem::create_symlink(f / "victim", f / "frame100.png");
     },
     {"--headless", "pong.gtbin", "--until-step", "5", "--picture-at", "3=frame100.png"},
     2,
     "frame100.png is a link",
     {"victim"}},
    {"a GIF over the recording played",
     pongAndRecording,
     {"--headless", "--replay", "rec.gtreplay", "--gif", "rec.gtreplay"},
     2,
     "which this run reads",
     {"rec.gtreplay"}},
    {"a recording over the game",
     pongAndRecording,
     {"--headless", "pong.gtbin", "--until-step", "5", "--record-inputs", "pong.gtbin"},
     2,
     "which this run reads",
     {"pong.gtbin"}},
    {"a recording over a hard link to the game",
     [](const TempFolder &f) {
         pongAndRecording(f);
         std::filesystem::create_hard_link(f / "pong.gtbin", f / "other.gtreplay");
     },
     {"--headless", "pong.gtbin", "--until-step", "5", "--record-inputs", "other.gtreplay"},
     2,
     "which this run reads",
     {"pong.gtbin"}},
    {"a GIF over a folder",
     [](const TempFolder &f) {
         pongAndRecording(f);
         std::filesystem::create_directory(f / "emptydir");
     },
     {"--headless", "pong.gtbin", "--until-step", "5", "--gif", "emptydir"},
     2,
     "emptydir is a folder",
     {}},
    {"a game that is a FIFO",
     [](const TempFolder &f) { mkfifo((f / "fifo.gtbin").c_str(), 0600); },
     {"--headless", "fifo.gtbin", "--until-step", "5"},
     2,
     "not a regular file",
     {}},
    {"a recording that is a FIFO",
     [](const TempFolder &f) { mkfifo((f / "fifo.gtreplay").c_str(), 0600); },
     {"--headless", "--replay", "fifo.gtreplay"},
     2,
     "the recording fifo.gtreplay is not a regular file",
     {}},
    {"a recording's game that leads to a device",
     [](const TempFolder &f) {
         pongAndRecording(f);
         std::filesystem::rename(f / "pong.gtbin", f / "kept.gtbin");
         std::filesystem::create_symlink("/dev/zero", f / "pong.gtbin");
     },
     {"--headless", "--check", "--replay", "rec.gtreplay"},
     2,
     "not a regular file",
     {}},
    {"a game the library refuses",
     [](const TempFolder &f) { f.write("junk.gtbin", std::string("junk")); },
     {"--headless", "junk.gtbin", "--until-step", "5"},
     1,
     "the library says: not loaded",
     {}},
    {"a game that faults",
     [](const TempFolder &f) {
         const std::string source =
             f.write("faults.gtasm", std::string("wait 10\nmov r1, 0\ndiv r1, r1, r1\n"));
         QProcess gtasm;
         gtasm.start(QStringLiteral(GTASM),
                     {QString::fromStdString(source), QString::fromStdString(f / "faults.gtbin")});
         if (!gtasm.waitForFinished() || gtasm.exitCode() != 0)
             qFatal("gtasm failed");
     },
     {"--headless", "faults.gtbin", "--until-step", "50"},
     1,
     "stopped: division by zero",
     {}},
    {"a report over a build file",
     [](const TempFolder &f) {
         pongAndRecording(f);
         f.write("build.xml", std::string("<?xml version=\"1.0\"?>\n<project name=\"x\"/>\n"));
     },
     {"--test", "rec.gtreplay", "--junit", "build.xml"},
     2,
     "build.xml is there and is not a report that glowtile-simulator --test wrote",
     {"build.xml"}},
    {"a report over a planted link",
     [](const TempFolder &f) {
         pongAndRecording(f);
         f.write("victim", std::string("mine"));
         std::filesystem::create_symlink(f / "victim", f / "r.xml");
     },
     {"--test", "rec.gtreplay", "--junit", "r.xml"},
     2,
     "r.xml is a link",
     {"victim"}},
    {"a report over an earlier one",
     [](const TempFolder &f) {
         pongAndRecording(f);
         if (run(f, {"--test", "rec.gtreplay", "--junit", "r.xml"}).status != 0)
             qFatal("no first report");
     },
     {"--test", "rec.gtreplay", "--junit", "r.xml"},
     0,
     nullptr,
     {}},
    {"a recording cut short, checked",
     cutRecording,
     {"--headless", "--check", "--replay", "rec.gtreplay"},
     1,
     "cut short after step",
     {}},
    {"a recording cut short, played",
     cutRecording,
     {"--headless", "--replay", "rec.gtreplay"},
     0,
     "rec.gtreplay was cut short after step",
     {}},
};

} // namespace

class HeadlessRunTest : public QObject {
    Q_OBJECT
  private slots:
    void runs_data() { addCaseRows(kCases); }
    void runs() {
        const Case &c = currentCase(kCases);
        const TempFolder folder;
        c.place(folder);
        std::vector<QByteArray> before;
        for (const std::string &name : c.kept)
            before.push_back(contents(folder / name));
        const Run done = run(folder, c.args);
        QVERIFY2(done.status == c.status, qPrintable(done.err));
        if (c.says)
            QVERIFY2(done.err.contains(QLatin1String(c.says)), qPrintable(done.err));
        else
            QVERIFY2(done.err.isEmpty(), qPrintable(done.err));
        for (std::size_t k = 0; k < c.kept.size(); ++k)
            QCOMPARE(contents(folder / c.kept[k]), before[k]);
        // A suite that would be refused its report at the end does not run first.
        if (c.args.startsWith(QStringLiteral("--test")) && c.status == 2)
            QVERIFY2(done.out.isEmpty(), qPrintable(done.out));
        if (c.status == 0 && c.args.contains(QStringLiteral("--zoom"))) {
            // Twice the window's own size, which the one-times picture of a window has.
            const QImage a(QString::fromStdString(folder / "a.png"));
            QCOMPARE(a.size(), QSize(658, 818));
            QVERIFY(!QImage(QString::fromStdString(folder / "b.png")).isNull());
            QVERIFY(contents(folder / "a.gif").startsWith("GIF89a"));
        }
    }

    // A renewal onto a disk that fills (a small tmpfs of the test's own, where it may mount
    // one) ends with status 2 and why, and leaves the recording it renews as it was.
    void aRenewalOnAFullDiskKeepsTheOldRecording() {
        const TempFolder folder;
        std::filesystem::create_directory(folder / "full");
        const std::string full = folder / "full";
        if (::mount("tmpfs", full.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
            QSKIP("no tmpfs may be mounted here");
        const std::unique_ptr<const std::string, void (*)(const std::string *)> unmount(
            &full, [](const std::string *at) { ::umount2(at->c_str(), MNT_DETACH); });
        copyGame(folder, "pong", "pong.gtbin");
        QCOMPARE(run(folder, {"--headless", "pong.gtbin", "--until-step", "4000", "--record-inputs",
                              "long.gtreplay"})
                     .status,
                 0);
        QCOMPARE(run(folder, {"--headless", "pong.gtbin", "--until-step", "40", "--record-inputs",
                              "full/rec.gtreplay"})
                     .status,
                 0);
        const QByteArray before = contents(folder / "full/rec.gtreplay");
        const Run renewed = run(folder, {"--headless", "--replay", "long.gtreplay", "--force",
                                         "--record-inputs", "full/rec.gtreplay"});
        QCOMPARE(renewed.status, 2);
        QVERIFY2(renewed.err.contains("no space left") &&
                     renewed.err.contains("full/rec.gtreplay was left as it was"),
                 qPrintable(renewed.err));
        QCOMPARE(contents(folder / "full/rec.gtreplay"), before);
        QVERIFY(!std::filesystem::exists(folder / "full/rec.gtreplay.part"));
    }

    // A library that cannot be loaded is the runner's fault: status 3, headless and in a
    // suite alike, apart from the 1 of a game that fails.
    void aMissingLibraryIsNotAFailedCheck() {
        const TempFolder folder;
        pongAndRecording(folder);
        std::filesystem::copy_file(kProgram.toStdString(), folder / "alone");
        const QString alone = QString::fromStdString(folder / "alone");
        const Run played = run(folder, {"--headless", "pong.gtbin", "--until-step", "5"}, alone);
        QCOMPARE(played.status, 3);
        QVERIFY2(played.err.contains("could not be loaded"), qPrintable(played.err));
        const Run tested = run(folder, {"--test", "rec.gtreplay"}, alone);
        QCOMPARE(tested.status, 3);
        QVERIFY2(tested.out.contains("FAIL rec.gtreplay: The simulation library"),
                 qPrintable(tested.out));
    }

    // Every entry of a suite's folder named like a recording is checked or fails with the
    // reason, in the report too; a name that is not UTF-8 is shown with its bytes escaped.
    void noSuiteEntryIsDropped() {
        const TempFolder folder;
        std::filesystem::create_directory(folder / "s");
        copyGame(folder, "pong", "s/pong.gtbin");
        QCOMPARE(run(folder, {"--headless", "s/pong.gtbin", "--until-step", "20", "--record-inputs",
                              "s/a.gtreplay"})
                     .status,
                 0);
        std::filesystem::copy_file(folder / "s/a.gtreplay", folder / "s/b\xff.gtreplay");
        std::filesystem::create_symlink("nowhere", folder / "s/d.gtreplay");
        QCOMPARE(mkfifo((folder / "s/f.gtreplay").c_str(), 0600), 0);
        std::filesystem::create_directory(folder / "s/g.gtreplay");
        const Run done = run(folder, {"--test", "s", "--junit", "r.xml"});
        QCOMPARE(done.status, 1);
        const QStringList expected = {
            "ok   s/a.gtreplay: ",
            "FAIL s/b\\xFF.gtreplay: its name is not valid UTF-8",
            "FAIL s/d.gtreplay: it is a link that leads nowhere",
            "FAIL s/f.gtreplay: it is a FIFO, not a regular file",
            "FAIL s/g.gtreplay: it is a folder, not a recording",
            "1 passed, 4 failed",
        };
        const QStringList lines = done.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), expected.size());
        for (qsizetype k = 0; k < lines.size(); ++k)
            QVERIFY2(lines[k].startsWith(expected[k]), qPrintable(lines[k]));
        const auto cases = junitCases(contents(folder / "r.xml"));
        QCOMPARE(cases.size(), std::size_t(5));
        QCOMPARE(cases[1].first, QStringLiteral("b\\xFF.gtreplay"));
        QVERIFY2(cases[3].second.contains("FIFO"), qPrintable(cases[3].second));
        // Named on the command line, whatever its name.
        const Run named = run(folder, {"--test", "s/d.gtreplay", "s/a.gtreplay"});
        QCOMPARE(named.status, 1);
        QVERIFY2(named.out.startsWith("FAIL s/d.gtreplay: it is a link that leads nowhere"),
                 qPrintable(named.out));
    }

    // A stop signal ends a suite cleanly: the check running ends with it, the one before is
    // reported, the rest are not run, the report is written, and the status is 128 + N.
    void aStoppedSuiteReportsWhatFinished_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void aStoppedSuiteReportsWhatFinished() {
        QFETCH(int, signal);
        const TempFolder folder;
        pongAndRecording(folder);
        stillGameAndRecording(folder);
        std::filesystem::copy_file(folder / "rec.gtreplay", folder / "z.gtreplay");
        QProcess suite;
        suite.setWorkingDirectory(QString::fromStdString(folder.path()));
        suite.start(kProgram, {"--test", "rec.gtreplay", "still.gtreplay", "z.gtreplay", "--jobs",
                               "1", "--junit", "r.xml"});
        QVERIFY(suite.waitForStarted());
        qint64 still = 0;
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const auto &[pid, command] : childrenOf(suite.processId()))
                    if (command.contains("still.gtreplay") && catches(pid, SIGTERM))
                        still = pid;
                return still != 0;
            },
            30000));
        ::kill(pid_t(suite.processId()), signal);
        QVERIFY(suite.waitForFinished(30000));
        QCOMPARE(suite.exitStatus(), QProcess::NormalExit);
        QCOMPARE(suite.exitCode(), 128 + signal);
        QVERIFY(ended(still));
        const QStringList lines =
            QString::fromLocal8Bit(suite.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines[0].startsWith("ok   rec.gtreplay: "), qPrintable(lines[0]));
        QCOMPARE(lines[1], QStringLiteral("SKIP still.gtreplay: not run: stopped by a signal"));
        QCOMPARE(lines[2], QStringLiteral("SKIP z.gtreplay: not run: stopped by a signal"));
        QCOMPARE(lines[3], QStringLiteral("1 passed, 0 failed, 2 not run: stopped by a signal"));
        const QByteArray report = contents(folder / "r.xml");
        QCOMPARE(junitCases(report).size(), std::size_t(3));
        QCOMPARE(report.count("<skipped message=\"stopped by a signal\"/>"), 2);
    }

    // Killed outright, a suite takes its checks with it; one stop signal ends a playback.
    void nothingOutlivesAStoppedRun() {
        const TempFolder folder;
        stillGameAndRecording(folder);
        QProcess suite;
        suite.setWorkingDirectory(QString::fromStdString(folder.path()));
        suite.start(kProgram, {"--test", "still.gtreplay"});
        QVERIFY(suite.waitForStarted());
        qint64 child = 0;
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto children = childrenOf(suite.processId());
                child = children.empty() ? 0 : children.front().first;
                return child != 0 && catches(child, SIGTERM);
            },
            30000));
        suite.kill();
        QVERIFY(suite.waitForFinished(30000));
        // Told at once, it ends at its next tick: before its first word of progress (after 3 s)
        // would end it anyway on the pipe that nobody reads any more.
        QVERIFY(QTest::qWaitFor([&] { return ended(child); }, 2000));

        QProcess playback;
        playback.setWorkingDirectory(QString::fromStdString(folder.path()));
        playback.start(kProgram, {"--headless", "--check", "--replay", "still.gtreplay"});
        QVERIFY(playback.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return catches(playback.processId(), SIGTERM); }, 30000));
        ::kill(pid_t(playback.processId()), SIGTERM);
        QVERIFY(playback.waitForFinished(30000));
        QCOMPARE(playback.exitStatus(), QProcess::NormalExit);
        QCOMPARE(playback.exitCode(), 128 + SIGTERM);
        QVERIFY(playback.readAllStandardError().contains("stopped by a signal after"));
    }

    // A check that runs past its time limit fails, naming the step it reached, and the
    // recordings after it are still checked; headless the same.
    void aCheckPastItsTimeLimitFails() {
        const TempFolder folder;
        pongAndRecording(folder);
        stillGameAndRecording(folder);
        const Run done = run(folder, {"--test", "still.gtreplay", "rec.gtreplay", "--jobs", "1",
                                      "--timeout", "0.05", "--junit", "r.xml"});
        QCOMPARE(done.status, 1);
        const QRegularExpression timedOut(
            QStringLiteral("^timed out: 0.05 s went by at step \\d+ of 4294967295"));
        const QStringList lines = done.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(timedOut.match(lines[0].section(": ", 1)).hasMatch(), qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith("ok   rec.gtreplay"), qPrintable(lines[1]));
        const auto cases = junitCases(contents(folder / "r.xml"));
        QVERIFY2(timedOut.match(cases.at(0).second).hasMatch(), qPrintable(cases.at(0).second));
        const Run alone = run(
            folder, {"--headless", "--check", "--replay", "still.gtreplay", "--timeout", "0.05"});
        QCOMPARE(alone.status, 1);
        QVERIFY2(alone.err.contains("timed out: 0.05 s went by at step"), qPrintable(alone.err));
    }

    // The pictures of a difference are named only when they were saved, else the reason is;
    // they go again when the recording passes again.
    void aPictureIsNamedOnlyWhenSaved() {
        const TempFolder folder;
        pongAndRecording(folder);
        copyGame(folder, "demo", "pong.gtbin");
        const QStringList check = {"--headless", "--check",      "--force",
                                   "--replay",   "rec.gtreplay", "--check-pictures"};
        const Run unsaved = run(folder, check + QStringList{"gone/d"});
        QCOMPARE(unsaved.status, 2);
        QVERIFY2(!unsaved.out.contains("d-agreed.png is") &&
                     unsaved.out.contains("the panel's pictures of step 1 were not saved: cannot "
                                          "create gone/d-agreed.png"),
                 qPrintable(unsaved.out));
        const Run saved = run(folder, check + QStringList{"d"});
        QCOMPARE(saved.status, 1);
        QVERIFY2(saved.out.contains("the panel before step 1 is d-agreed.png"),
                 qPrintable(saved.out));
        QVERIFY(std::filesystem::exists(folder / "d-agreed.png"));
        copyGame(folder, "pong", "pong.gtbin");
        QCOMPARE(run(folder, check + QStringList{"d"}).status, 0);
        QVERIFY(!std::filesystem::exists(folder / "d-agreed.png"));
        QVERIFY(!std::filesystem::exists(folder / "d-played.png"));
        // A file that is no picture of the check stays, and is in the way.
        folder.write("d-played.png", std::string("not ours"));
        QCOMPARE(run(folder, check + QStringList{"d"}).status, 2);
        QCOMPARE(contents(folder / "d-played.png"), QByteArray("not ours"));
    }

    // A recording cut short fails in a suite too, with the reason in the report's message.
    void aCutRecordingFailsItsTest() {
        const TempFolder folder;
        cutRecording(folder);
        const Run done = run(folder, {"--test", "rec.gtreplay", "--junit", "r.xml"});
        QCOMPARE(done.status, 1);
        QVERIFY2(done.out.startsWith("FAIL rec.gtreplay: cut short after step"),
                 qPrintable(done.out));
        const auto cases = junitCases(contents(folder / "r.xml"));
        QCOMPARE(cases.size(), std::size_t(1));
        QVERIFY2(cases[0].second.startsWith("cut short after step"), qPrintable(cases[0].second));
    }

    // Two recordings that match and one whose game changed, two at a time: one line each in
    // the order given, the count last, and a report that names the first differing step and
    // the pictures saved there.
    void checksManyRecordings() {
        const TempFolder folder;
        std::filesystem::create_directories(folder / "recordings/more");
        copyGame(folder, "pong", "recordings/pong.gtbin");
        copyGame(folder, "pong", "recordings/more/pong.gtbin");
        copyGame(folder, "demo", "recordings/demo.gtbin");
        for (const char *recording : {"recordings/pong.gtreplay", "recordings/more/pong.gtreplay",
                                      "recordings/demo.gtreplay"}) {
            const QString game = QString::fromLatin1(recording).replace(".gtreplay", ".gtbin");
            QCOMPARE(run(folder,
                         {"--headless", game, "--until-step", "20", "--record-inputs", recording})
                         .status,
                     0);
        }
        copyGame(folder, "pong", "recordings/demo.gtbin");
        const Run done =
            run(folder, {"--test", "recordings", "--jobs", "2", "--junit=r.xml"}, testedProgram);
        QCOMPARE(done.status, 1);
        const QStringList lines = done.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines[0].startsWith("FAIL recordings/demo.gtreplay: difference at step 1"),
                 qPrintable(lines[0]));
        QVERIFY(lines[1].startsWith("ok   recordings/more/pong.gtreplay: played 20 steps"));
        QVERIFY(lines[2].startsWith("ok   recordings/pong.gtreplay: "));
        QCOMPARE(lines[3], QStringLiteral("2 passed, 1 failed"));
        QVERIFY(std::filesystem::exists(folder / "recordings/demo-agreed.png"));
        QVERIFY(std::filesystem::exists(folder / "recordings/demo-played.png"));

        QXmlStreamReader xml(contents(folder / "r.xml"));
        QStringList cases;
        QStringList failures;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("testcase"))
                cases << xml.attributes().value("name").toString();
            if (xml.name() == QLatin1String("failure"))
                failures << xml.attributes().value("message").toString();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(cases, QStringList({"demo.gtreplay", "pong.gtreplay", "pong.gtreplay"}));
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures[0].contains("difference at step 1") &&
                     failures[0].contains("recordings/demo-agreed.png") &&
                     failures[0].contains("recordings/demo-played.png"),
                 qPrintable(failures[0]));

        const Run none = run(folder, {"--test", "nowhere"});
        QCOMPARE(none.status, 2);
        QVERIFY(!none.out.contains("passed"));
    }

    // A window recording the inputs, told to stop as a closed terminal, a logout or kill tell
    // it, ends its recording with the end line; killed outright, it keeps what it wrote, which
    // plays back as far as it goes and says where it was cut, but fails a check.
    void aRecordingSurvivesTheEndOfItsProgram_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGKILL") << int(SIGKILL);
    }
    void aRecordingSurvivesTheEndOfItsProgram() {
        QFETCH(int, signal);
        const TempFolder folder;
        copyGame(folder, "pong", "pong.gtbin");
        QProcess window;
        window.setWorkingDirectory(QString::fromStdString(folder.path()));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(folder / "config"));
        window.setProcessEnvironment(environment);
        window.start(kProgram, {"--record-inputs", "r.gtreplay", "pong.gtbin"});
        QVERIFY(window.waitForStarted());
        // The header is written when the game starts.
        QVERIFY(QTest::qWaitFor([&] { return contents(folder / "r.gtreplay").count('\n') >= 3; },
                                30000));
        ::kill(pid_t(window.processId()), signal);
        QVERIFY(window.waitForFinished(30000));
        const QByteArray recording = contents(folder / "r.gtreplay");
        const Run checked = run(folder, {"--headless", "--check", "--replay", "r.gtreplay"});
        if (signal == SIGKILL) {
            QVERIFY(!recording.contains("\nend "));
            const Run played = run(folder, {"--headless", "--replay", "r.gtreplay"});
            QVERIFY2(played.status == 0, qPrintable(played.err));
            QVERIFY2(played.err.contains("r.gtreplay was cut short after step"),
                     qPrintable(played.err));
            QCOMPARE(checked.status, 1);
            QVERIFY2(checked.err.contains("cut short after step"), qPrintable(checked.err));
        } else {
            const Run &played = checked;
            QVERIFY2(played.status == 0, qPrintable(played.err));
            QCOMPARE(window.exitStatus(), QProcess::NormalExit);
            QVERIFY2(QRegularExpression("\nend \\d+\n$").match(recording).hasMatch(),
                     recording.right(200).constData());
            QVERIFY2(played.err.isEmpty(), qPrintable(played.err));
        }
    }

    // The recipes for a game's CI in the README and in the format's page, run as they stand
    // there, with the program and gtasm on the path and a game of the author's own, built.
    void ciRecipesRun_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("heading");
        QTest::newRow("README") << "README.md"
                                << "#### Recordings in a game's CI";
        QTest::newRow("replay format") << "docs/replay-format.md"
                                       << "## A game's CI";
    }
    void ciRecipesRun() {
        QFETCH(QString, page);
        QFETCH(QString, heading);
        const QByteArray text = contents(SOURCE_DIR "/" + page.toStdString());
        const qsizetype at = text.indexOf(heading.toUtf8());
        QVERIFY(at >= 0);
        const qsizetype begin = text.indexOf("```sh\n", at) + 6;
        const QByteArray recipe = text.mid(begin, text.indexOf("```", begin) - begin);
        const TempFolder folder;
        std::filesystem::create_directory(folder / "build");
        QProcess gtasm;
        gtasm.start(QStringLiteral(GTASM),
                    {QStringLiteral(SOURCE_DIR "/standins/sim-standin/games/pong.gtasm"),
                     QString::fromStdString(folder / "build/mygame.gtbin")});
        QVERIFY(gtasm.waitForFinished() && gtasm.exitCode() == 0);
        std::filesystem::copy_file(SOURCE_DIR "/standins/sim-standin/games/pong.gtasm",
                                   folder / "mygame.gtasm");
        QProcess shell;
        shell.setWorkingDirectory(QString::fromStdString(folder.path()));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH", QStringLiteral(BIN_DIR ":") + environment.value("PATH"));
        shell.setProcessEnvironment(environment);
        shell.start("sh", {"-ec", QString::fromUtf8(recipe)});
        QVERIFY(shell.waitForFinished(60000));
        QVERIFY2(shell.exitCode() == 0, shell.readAllStandardError().constData());
        QVERIFY(contents(folder / "report.xml").contains("failures=\"0\""));
        QVERIFY(contents(folder / "recordings/start.gtreplay").startsWith("glowtile-replay 1\n"));
        // The README's scripted run: Up from step 100 on is sent after the 99 steps before it.
        if (page == QLatin1String("README.md")) {
            const QByteArray scripted = contents(folder / "recordings/scripted.gtreplay");
            for (const char *line : {"\npad 99 0 0800 replay\n", "\npad 199 0 0000 replay\n",
                                     "\nkeys 299 01 replay\n", "\nend 400\n"})
                QVERIFY2(scripted.contains(line), line);
        }
    }
};

int main(int argc, char **argv) {
    // A 32-bit build's folder first: --test then checks through the library host.
    std::optional<TempFolder> hostedBin;
    if (argc > 1 && argv[1][0] != '-') {
        hostedBin.emplace();
        const std::string from = argv[1];
        for (const char *file : {"GlowTileSimDll.dll", "glowtile-simhost.exe"})
            std::filesystem::copy_file(from + "/" + file, *hostedBin / file);
        std::filesystem::copy_file(GLOWTILE_SIMULATOR_FILE, *hostedBin / "glowtile-simulator");
        testedProgram = QString::fromStdString(*hostedBin / "glowtile-simulator");
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    QCoreApplication app(argc, argv);
    HeadlessRunTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "headless_run_test.moc"
