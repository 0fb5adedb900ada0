// SPDX-License-Identifier: MIT
// A suite of recordings on Windows, stopped from the console it was started from (Ctrl+C,
// Ctrl+Break) and killed outright (TerminateProcess, as the task manager ends it): what finished
// is reported, the rest are not run, and none of the checks it started outlives it; and a
// playback stopped from its console.
#include "tests/support/temp_folder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <windows.h>

#include <tlhelp32.h>

#include <memory>

namespace {

const QString kProgram = QStringLiteral(GLOWTILE_SIMULATOR_FILE);

// A handle that closes itself.
using Handle = std::unique_ptr<void, decltype(&CloseHandle)>;

// This test hears the console's control events too: it lives on, as a CI runner would.
BOOL WINAPI stayOnControl(DWORD) {
    return TRUE;
}

QByteArray contents(const std::string &path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void runOrFail(const TempFolder &folder, const QString &program, const QStringList &args) {
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(folder.path()));
    process.start(program, args);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
}

// rec.gtreplay, 40 steps of pong, which passes; still.gtreplay, of a game that never shows a
// picture and never ends, which runs for minutes unless it is stopped.
void recordings(const TempFolder &folder) {
    std::filesystem::copy_file(std::string(GAMES_DIR) + "/pong.gtbin", folder / "pong.gtbin");
    runOrFail(
        folder, kProgram,
        {"--headless", "pong.gtbin", "--until-step", "40", "--record-inputs", "rec.gtreplay"});
    folder.write("still.gtasm", std::string("still: wait 1000\n"
                                            "       jmp still\n"));
    runOrFail(folder, QStringLiteral(GTASM), {"still.gtasm", "still.gtbin"});
    const QByteArray sha256 =
        QCryptographicHash::hash(contents(folder / "still.gtbin"), QCryptographicHash::Sha256);
    folder.write("still.gtreplay", "glowtile-replay 1\ngame still.gtbin\nsha256 " +
                                       sha256.toHex().toStdString() + "\nend 4294967295\n");
}

// When a process started, in the system's time.
quint64 startOf(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return 0;
    return quint64(created.dwHighDateTime) << 32 | created.dwLowDateTime;
}

// The processes that parent started, each opened to wait for it; those that ended before they
// could be opened are left out.
std::vector<Handle> childrenOf(const Handle &parent) {
    const DWORD pid = GetProcessId(parent.get());
    std::vector<Handle> children;
    const Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0), &CloseHandle);
    if (snapshot.get() == INVALID_HANDLE_VALUE)
        return children;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry))
        if (entry.th32ParentProcessID == pid)
            if (HANDLE child = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE,
                                           entry.th32ProcessID)) {
                children.emplace_back(child, &CloseHandle);
                // Ids are used again at once (under Wine above all): one older than the
                // parent was some other process's child.
                if (startOf(child) < startOf(parent.get()))
                    children.pop_back();
            }
    return children;
}

// The one check the suite runs, once it has joined the suite's job; null while there is none.
Handle runningCheck(const Handle &suite) {
    std::vector<Handle> children = childrenOf(suite);
    BOOL inJob = FALSE;
    if (children.size() != 1 || !IsProcessInJob(children.front().get(), nullptr, &inJob) || !inJob)
        return Handle(nullptr, &CloseHandle);
    return std::move(children.front());
}

// Generous: a loaded machine under Wine takes seconds for what takes milliseconds elsewhere.
bool endsWithin(const Handle &process, DWORD milliseconds) {
    return WaitForSingleObject(process.get(), milliseconds) == WAIT_OBJECT_0;
}

} // namespace

class ConsoleStopTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        // A console of this test's own, which the suite attaches to as to a CI runner's: under
        // Wine a test has none, and on Windows the one it has may be shared with others.
        FreeConsole();
        QVERIFY(AllocConsole());
        QVERIFY(SetConsoleCtrlHandler(stayOnControl, TRUE));
    }

    // Ctrl+C or Ctrl+Break ends a suite cleanly: the check running ends with it, the one
    // before is reported, the rest are not run, the report is written, and the status is
    // 128 + the signal's number.
    void aStoppedSuiteReportsWhatFinished_data() {
        QTest::addColumn<int>("event");
        QTest::addColumn<int>("status");
        QTest::newRow("Ctrl+C") << int(CTRL_C_EVENT) << 128 + 2;
        QTest::newRow("Ctrl+Break") << int(CTRL_BREAK_EVENT) << 128 + 21;
    }
    void aStoppedSuiteReportsWhatFinished() {
        QFETCH(int, event);
        QFETCH(int, status);
        const TempFolder folder;
        recordings(folder);
        std::filesystem::copy_file(folder / "rec.gtreplay", folder / "z.gtreplay");
        QProcess suite;
        suite.setWorkingDirectory(QString::fromStdString(folder.path()));
        QByteArray out;
        connect(&suite, &QProcess::readyReadStandardOutput, this,
                [&] { out += suite.readAllStandardOutput(); });
        suite.start(kProgram, {"--test", "rec.gtreplay", "still.gtreplay", "z.gtreplay", "--jobs",
                               "1", "--junit", "r.xml"});
        QVERIFY(suite.waitForStarted());
        // Held open, so that its id is not used again while this test asks about its children.
        const Handle suiteProcess(
            OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, DWORD(suite.processId())), &CloseHandle);
        QVERIFY(suiteProcess != nullptr);
        // The first check has passed and the second runs: the suite hears the console by now.
        Handle still(nullptr, &CloseHandle);
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         if (out.contains("ok   rec.gtreplay"))
                             still = runningCheck(suiteProcess);
                         return still != nullptr;
                     },
                     120000),
                 out.constData());
        // To every process on this console, as the keys reach them.
        if (!GenerateConsoleCtrlEvent(DWORD(event), 0)) {
            const DWORD error = GetLastError();
            suite.kill();
            suite.waitForFinished();
            // Wine 8 generates Ctrl+C alone (Ctrl+Break fails with ERROR_INVALID_HANDLE).
            QSKIP(qPrintable(
                QStringLiteral("this system cannot generate the event (error %1)").arg(error)));
        }
        QVERIFY(suite.waitForFinished(120000));
        QCOMPARE(suite.exitStatus(), QProcess::NormalExit);
        QCOMPARE(suite.exitCode(), status);
        QVERIFY(endsWithin(still, 60000));
        // Nor any other it started (an ended one is listed while a handle to it is open).
        for (const Handle &child : childrenOf(suiteProcess))
            QVERIFY(endsWithin(child, 60000));
        out += suite.readAllStandardOutput();
        const QStringList lines = QString::fromLocal8Bit(out).split(
            QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines[0].startsWith("ok   rec.gtreplay: "), qPrintable(lines[0]));
        QCOMPARE(lines[1], QStringLiteral("SKIP still.gtreplay: not run: stopped by a signal"));
        QCOMPARE(lines[2], QStringLiteral("SKIP z.gtreplay: not run: stopped by a signal"));
        QCOMPARE(lines[3], QStringLiteral("1 passed, 0 failed, 2 not run: stopped by a signal"));
        const QByteArray report = contents(folder / "r.xml");
        QCOMPARE(report.count("<testcase "), 3);
        QCOMPARE(report.count("<skipped message=\"stopped by a signal\"/>"), 2);
        QCOMPARE(report.count("<failure"), 0);
    }

    // One Ctrl+C ends a playback, at its next tick.
    void aStoppedPlaybackEnds() {
        const TempFolder folder;
        recordings(folder);
        QProcess playback;
        playback.setWorkingDirectory(QString::fromStdString(folder.path()));
        QByteArray err;
        connect(&playback, &QProcess::readyReadStandardError, this,
                [&] { err += playback.readAllStandardError(); });
        playback.start(kProgram, {"--headless", "--check", "--replay", "still.gtreplay"});
        QVERIFY(playback.waitForStarted());
        // Its first word of progress: it hears the console by now.
        QVERIFY(QTest::qWaitFor([&] { return err.contains("step "); }, 120000));
        QVERIFY(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
        QVERIFY(playback.waitForFinished(120000));
        QCOMPARE(playback.exitStatus(), QProcess::NormalExit);
        QCOMPARE(playback.exitCode(), 128 + 2);
        err += playback.readAllStandardError();
        QVERIFY2(err.contains("stopped by a signal after"), err.constData());
    }

    // Killed outright, which no code of its own hears, a suite takes its check with it: the
    // job the check is in ends when the suite's last handle to it closes.
    void aKilledSuiteTakesItsChecksWithIt() {
        const TempFolder folder;
        recordings(folder);
        QProcess suite;
        suite.setWorkingDirectory(QString::fromStdString(folder.path()));
        suite.start(kProgram, {"--test", "still.gtreplay"});
        QVERIFY(suite.waitForStarted());
        // Held open, so that its id is not used again while this test asks about its children.
        const Handle suiteProcess(
            OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, DWORD(suite.processId())), &CloseHandle);
        QVERIFY(suiteProcess != nullptr);
        Handle still(nullptr, &CloseHandle);
        QVERIFY(QTest::qWaitFor(
            [&] {
                still = runningCheck(suiteProcess);
                return still != nullptr;
            },
            120000));
        suite.kill();
        QVERIFY(suite.waitForFinished(60000));
        QVERIFY(endsWithin(still, 60000));
    }
};

QTEST_GUILESS_MAIN(ConsoleStopTest)
#include "console_stop_test.moc"
