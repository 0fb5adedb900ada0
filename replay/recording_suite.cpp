// SPDX-License-Identifier: MIT
// Many recordings checked at once.
#include "replay/recording_suite.h"

#include "replay/named_output.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamWriter>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Checks many recordings by running the program once per recording, several at a time, and sums up
// the results. collectRecordings turns the paths into a list, runRecordingSuite fills one
// RecordingCheck per entry from a child process's output and exit status, and line, reason and
// junitReport turn those into text. Everything runs on one thread: an event loop delivers the
// processes' ends, and each end starts the next check. Results are kept by index, so they are
// printed in the list's order whatever order the processes end in.
void print(std::FILE *to, const QString &line) {
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), to);
    // Each result shows at once, even where the stream is a pipe or a file and would be buffered.
    std::fflush(to);
}

// Splits a check's output into the lines worth repeating, without the program's own prefix.
// Trimming also takes off the carriage return of a Windows line end. The prefix is 20 characters
// long, which is what mid skips.
QStringList lines(const QString &text) {
    QStringList result;
    for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line = line.trimmed();
        if (line.startsWith(QLatin1String("glowtile-simulator: ")))
            line = line.mid(20);
        // Progress is for people watching one run.
        if (!line.isEmpty() && !line.startsWith(QLatin1String("step ")))
            result << line;
    }
    return result;
}

const OutputKind kXmlOutput{QByteArrayLiteral("<?xml"), "an XML report"};

} // namespace

// Files are taken under any name; only folders are searched by the suffix. The first bad path
// fails the whole call, while an empty list of paths gives an empty result, which the caller has
// to handle.
Expected<QStringList, QString> collectRecordings(const QStringList &paths) {
    QStringList found;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isFile()) {
            found << path;
            continue;
        }
        if (!info.isDir())
            return failure(QStringLiteral("%1 is neither a recording nor a folder")
                               .arg(QDir::toNativeSeparators(path)));
        QStringList inFolder;
        QDirIterator it(path, {QStringLiteral("*.gtreplay")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            inFolder << it.next();
        if (inFolder.isEmpty())
            return failure(
                QStringLiteral("there is no *.gtreplay in %1").arg(QDir::toNativeSeparators(path)));
        // A folder is listed in no promised order; sorting makes runs comparable. Only the
        // folder's own finds are sorted, so the paths keep the order they were given in.
        inFolder.sort();
        found << inFolder;
    }
    // Each once: two checks of one recording would write its pictures at once.
    QStringList once;
    QStringList seen;
    for (const QString &path : found) {
        // The canonical path sees through links and dots: a.gtreplay and ./a.gtreplay count as
        // one, and the spelling that came first is kept.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!seen.contains(canonical)) {
            seen << canonical;
            once << path;
        }
    }
    return once;
}

// The suffix is 9 characters long: runs/a.gtreplay gives runs/a. Another name is used whole.
QString RecordingCheck::picturePrefix(const QString &recording) {
    QString prefix = recording;
    if (prefix.endsWith(QLatin1String(".gtreplay")))
        prefix.chop(9);
    return prefix;
}

// Gathers the lines that tell of a difference, then everything from the error stream. The bare
// status is named only when nothing else explains the failure, so the result is never empty.
QString RecordingCheck::reason() const {
    QStringList said = lines(out).filter(QRegularExpression(QStringLiteral("^(difference|the "
                                                                           "panel)")));
    said << lines(err);
    // Negative is what runRecordingSuite stores for a crash or a failed start.
    if (status < 0)
        said << QStringLiteral("the check did not end by itself");
    if (said.isEmpty())
        said << QStringLiteral("the check ended with status %1").arg(status);
    return said.join(QLatin1Char('\n'));
}

// A pass shows the last line the check printed. A failure's reason is folded onto one line, so
// that each recording takes exactly one.
QString RecordingCheck::line() const {
    const QString name = QDir::toNativeSeparators(recording);
    if (passed()) {
        const QStringList said = lines(out);
        return QStringLiteral("ok   %1: %2").arg(name, said.isEmpty() ? QString() : said.last());
    }
    return QStringLiteral("FAIL %1: %2")
        .arg(name, reason().replace(QLatin1Char('\n'), QLatin1String("; ")));
}

QByteArray junitReport(const std::vector<RecordingCheck> &checks, double seconds) {
    // Counted ahead, because the totals are attributes of elements written before the first test
    // case.
    const auto failed = std::count_if(checks.begin(), checks.end(),
                                      [](const RecordingCheck &c) { return !c.passed(); });
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    // Both outer elements carry the same totals. The time is the suite's own, not the sum of the
    // cases: two checks of 3 seconds run side by side give about 3.
    const auto counts = [&] {
        w.writeAttribute(QStringLiteral("tests"), QString::number(checks.size()));
        w.writeAttribute(QStringLiteral("failures"), QString::number(failed));
        w.writeAttribute(QStringLiteral("errors"), QStringLiteral("0"));
        w.writeAttribute(QStringLiteral("time"), QString::number(seconds, 'f', 3));
    };
    w.writeStartElement(QStringLiteral("testsuites"));
    counts();
    w.writeStartElement(QStringLiteral("testsuite"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("recordings"));
    counts();
    for (const RecordingCheck &check : checks) {
        const QFileInfo info(check.recording);
        w.writeStartElement(QStringLiteral("testcase"));
        w.writeAttribute(QStringLiteral("name"), info.fileName());
        // The folder stands in for the class: runs/pad/a.gtreplay becomes a.gtreplay in runs/pad.
        w.writeAttribute(QStringLiteral("classname"),
                         QDir::toNativeSeparators(QDir::cleanPath(info.path())));
        w.writeAttribute(QStringLiteral("file"), QDir::toNativeSeparators(check.recording));
        w.writeAttribute(QStringLiteral("time"), QString::number(check.seconds, 'f', 3));
        if (!check.passed()) {
            const QString reason = check.reason();
            w.writeStartElement(QStringLiteral("failure"));
            // The attribute gets the first two lines of the reason, the element's text all of
            // them.
            w.writeAttribute(QStringLiteral("message"),
                             reason.section(QLatin1Char('\n'), 0, 1)
                                 .replace(QLatin1Char('\n'), QLatin1String("; ")));
            w.writeCharacters(reason);
            w.writeEndElement();
        }
        w.writeTextElement(QStringLiteral("system-out"), check.out);
        if (!check.err.isEmpty())
            w.writeTextElement(QStringLiteral("system-err"), check.err);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return xml;
}

// Returns 2 for bad usage or a report that could not be written, kSuiteLibraryUnusable when a
// check ended with that status, 1 when checks failed and 0 when all passed.
int runRecordingSuite(const QStringList &paths, const SuiteOptions &options, std::FILE *out,
                      std::FILE *err) {
    const Expected<QStringList, QString> recordings = collectRecordings(paths);
    if (!recordings) {
        print(err, QStringLiteral("glowtile-simulator: ") + recordings.error());
        return 2;
    }
    if (recordings->isEmpty()) {
        print(err, QStringLiteral("glowtile-simulator: --test needs recordings or folders"));
        return 2;
    }
    QElapsedTimer total;
    total.start();
    // Sized once and never grown, so references into it stay valid while processes run.
    std::vector<RecordingCheck> checks(std::size_t(recordings->size()));
    std::vector<bool> done(checks.size(), false);
    std::size_t nextToStart = 0;
    std::size_t nextToPrint = 0;
    unsigned running = 0;
    QEventLoop loop;
    std::function<void()> startMore;
    startMore = [&] {
        // A job count of 0 is taken as 1; otherwise nothing would ever start.
        while (running < std::max(1u, options.jobs) && nextToStart < checks.size()) {
            // The index is claimed and running raised before the process starts: a failed start
            // may call finish from within start, and that calls startMore again.
            const std::size_t k = nextToStart++;
            RecordingCheck &check = checks[k];
            check.recording = recordings->at(qsizetype(k));
            auto *process = new QProcess(&loop);
            auto *clock = new QElapsedTimer;
            clock->start();
            ++running;
            // Must run once per check, since it frees the clock and lowers running. Qt sends no
            // finished signal for a process that failed to start, so only one of the two
            // connections below gets here.
            const auto finish = [&, k, process, clock](int status) {
                RecordingCheck &c = checks[k];
                c.status = status;
                c.out = QString::fromLocal8Bit(process->readAllStandardOutput());
                c.err += QString::fromLocal8Bit(process->readAllStandardError());
                c.seconds = double(clock->elapsed()) / 1000;
                delete clock;
                // Deleted later because this runs inside one of the process's own signals.
                process->deleteLater();
                done[k] = true;
                --running;
                // In the order given, whichever ended first.
                while (nextToPrint < checks.size() && done[nextToPrint])
                    print(out, checks[nextToPrint++].line());
                startMore();
                if (running == 0 && nextToStart == checks.size())
                    loop.quit();
            };
            QObject::connect(process, &QProcess::finished, &loop,
                             [finish](int code, QProcess::ExitStatus how) {
                                 // The exit code means nothing after a crash, so -1 replaces it.
                                 finish(how == QProcess::NormalExit ? code : -1);
                             });
            QObject::connect(process, &QProcess::errorOccurred, &loop,
                             [&checks, k, process, finish](QProcess::ProcessError e) {
                                 // A crash is reported here too, but finished follows it and does
                                 // the work.
                                 if (e != QProcess::FailedToStart)
                                     return;
                                 // Set before finish, which appends the error stream instead of
                                 // overwriting this.
                                 checks[k].err = process->errorString();
                                 finish(-1);
                             });
            // With --force a game whose SHA-256 differs from the recorded one is still played and
            // compared. The prefix puts the pictures of a difference beside the recording.
            QStringList arguments = {QStringLiteral("--headless"),
                                     QStringLiteral("--check"),
                                     QStringLiteral("--force"),
                                     QStringLiteral("--replay"),
                                     check.recording,
                                     QStringLiteral("--check-pictures"),
                                     RecordingCheck::picturePrefix(check.recording)};
            // After the separator the game is no longer read as an option.
            if (!options.game.isEmpty())
                arguments << QStringLiteral("--") << options.game;
            process->start(options.program, arguments);
        }
    };
    startMore();
    // A check that could not start at all ends at once, before the loop runs.
    if (running > 0)
        loop.exec();

    const auto failed = std::size_t(std::count_if(
        checks.begin(), checks.end(), [](const RecordingCheck &c) { return !c.passed(); }));
    // A library that cannot be loaded or hosted is the runner's fault, not the game's.
    const bool runnerBroken =
        std::any_of(checks.begin(), checks.end(),
                    [](const RecordingCheck &c) { return c.status == kSuiteLibraryUnusable; });
    // An unusable library outranks failures: with two failed checks and one such status, the
    // latter is returned.
    int status = runnerBroken ? kSuiteLibraryUnusable : failed ? 1 : 0;
    if (options.junit) {
        const Expected<void, QString> written =
            writeNamedOutput(*options.junit, kXmlOutput,
                             junitReport(checks, double(total.elapsed()) / 1000), *recordings);
        if (!written) {
            print(err, QStringLiteral("glowtile-simulator: ") + written.error());
            status = 2;
        }
    }
    print(out, QStringLiteral("%1 passed, %2 failed").arg(checks.size() - failed).arg(failed));
    return status;
}
