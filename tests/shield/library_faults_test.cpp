// SPDX-License-Identifier: MIT
// A fault inside a library in this process, of each kind, while an input recording runs: the
// user is told which fault it was, in which call and at which step, the recording is written
// whole up to the last step that ended with an end line after a comment that says why, and the
// program ends as the fault would have ended it.
// Usage: library_faults_test FAULT_PROBE LIBRARY
#include "frontend/replay/replay_format.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_folder.h"
#include <QProcess>
#include <QTest>

#include <fstream>
#include <string>

namespace {

QString probe;
QString library;

} // namespace

class LibraryFaultsTest : public QObject {
    Q_OBJECT

  private slots:
    void aFaultIsToldAndTheRecordingKept_data() {
        QTest::addColumn<QString>("habit");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("call");
        QTest::newRow("null pointer") << "segv"
                                      << "an access violation"
                                      << "GlowTileSimStep";
        QTest::newRow("division by zero") << "divzero"
                                          << "an integer division by zero"
                                          << "GlowTileSimStep";
        QTest::newRow("C++ exception") << "throw"
                                       << "a C++ exception that it did not catch"
                                       << "GlowTileSimStep";
        QTest::newRow("abort") << "abort"
                               << "it called abort()"
                               << "GlowTileSimStep";
#if defined(_WIN32)
        QTest::newRow("stack overflow") << "overflow"
                                        << "a stack overflow"
                                        << "GlowTileSimStep";
        // So does its import of its C runtime's _exit(), which runs no atexit() function.
        QTest::newRow("_exit") << "quickexit"
                               << "it ended the program itself (exit)"
                               << "GlowTileSimStep";
#else
        // Linux tells a stack overflow by the signal of any bad access.
        QTest::newRow("stack overflow") << "overflow"
                                        << "an access violation"
                                        << "GlowTileSimStep";
#endif
#if defined(_WIN32)
        // ExitProcess() runs nothing of the program's: the library's import of it is ours.
        QTest::newRow("ExitProcess") << "exitprocess"
                                     << "it ended the program itself (ExitProcess)"
                                     << "GlowTileSimStep";
        // So does its import of its C runtime's _exit(), which runs no atexit() function.
        QTest::newRow("_exit") << "quickexit"
                               << "it ended the program itself (exit)"
                               << "GlowTileSimStep";
#else
        QTest::newRow("exit") << "exitprocess"
                              << "it ended the program itself (exit)"
                              << "GlowTileSimStep";
#endif
        // Past the room a GetPicture has: the guard page.
        QTest::newRow("overrun past the room") << "overrun-65536"
                                               << "an access violation"
                                               << "GlowTileSimGetPicture";
    }
    void aFaultIsToldAndTheRecordingKept() {
        QFETCH(QString, habit);
        QFETCH(QString, words);
        QFETCH(QString, call);
        TempFolder folder;
        const std::string game = folder.path() + "/habit-" + habit.toStdString() + ".gtbin";
        std::ofstream(game) << "a game";
        const std::string recording = folder.path() + "/play.gtreplay";
        QProcess run;
        run.start(probe,
                  {library, QString::fromStdString(game), QString::fromStdString(recording)});
        QVERIFY(run.waitForFinished(60000));
        const QString said = QString::fromUtf8(run.readAllStandardError());
        // Step 5 faults; a GetPicture faults after it.
        const QString where = QStringLiteral("faulted in %1 at step 5: %2").arg(call, words);
        QVERIFY2(said.contains(where), qPrintable(said));
        QVERIFY2(said.contains(QLatin1String("with its end line")), qPrintable(said));
        QVERIFY2(!run.readAllStandardOutput().contains("played on"), "the program ended");
        QVERIFY(run.exitStatus() == QProcess::CrashExit || run.exitCode() != 0);

        const std::string text = fileText(recording);
        const std::string end = "end 4\n";
        const std::string comment = "# cut short by a library fault at step 5: ";
        QVERIFY2(text.size() > end.size() &&
                     text.compare(text.size() - end.size(), end.size(), end) == 0,
                 text.c_str());
        QVERIFY2(text.find(comment) != std::string::npos, text.c_str());
        const auto read = parseReplay(text);
        QVERIFY2(read, text.c_str());
        QCOMPARE(read->endStep, std::uint64_t(4));
        // The key at step 0 and the pictures of the four whole steps.
        QCOMPARE(read->events.size(), std::size_t(5));
    }
};

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: library_faults_test FAULT_PROBE LIBRARY\n");
        return 2;
    }
    probe = QString::fromLocal8Bit(argv[1]);
    library = QString::fromLocal8Bit(argv[2]);
    QCoreApplication app(argc, argv);
    LibraryFaultsTest test;
    return QTest::qExec(&test, 1, argv);
}

#include "library_faults_test.moc"
