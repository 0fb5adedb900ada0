// SPDX-License-Identifier: MIT
// Many recordings checked at once.
#include "frontend/replay/recording_suite.h"

#include "frontend/record/capture_file.h"
#include "frontend/replay/child_processes.h"
#include "frontend/replay/named_output.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QXmlStreamWriter>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Turns a list of paths into a list of recordings, plays back those that can be checked, one child
// process of the simulator for each, and reports the outcomes as text lines, an exit status and,
// if asked, JUnit XML. runRecordingSuite drives it: collectRecordings fixes the order, and a
// recording's index in that list ties together the vectors checks, done and processes. An event
// loop starts checks as others end, gathers their output and prints results in list order.
// RecordingCheck words each result from the exit status and the captured text, and junitReport
// reads the same objects afterwards.
void print(std::FILE *to, const QString &line) {
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), to);
    std::fflush(to);
}

// Cuts a check's output into trimmed lines without the program's name. The prefix goes before the
// test for "step ", so "glowtile-simulator: step 40" is dropped just as "step 40" is. Blank lines
// go too, which lets line() take the last entry as the summary.
QStringList lines(const QString &text) {
    QStringList result;
    for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line = line.trimmed();
        // The prefix is 20 characters long with the space after its colon, so the 20 in mid() must
        // change along with this text.
        if (line.startsWith(QLatin1String("glowtile-simulator: ")))
            line = line.mid(20);
        // Progress is for people watching one run.
        if (!line.isEmpty() && !line.startsWith(QLatin1String("step ")))
            result << line;
    }
    return result;
}

// A comment inside every report this program writes, so that it replaces no other XML file (a
// build file, a picture) that happens to have the report's name. XML allows no "--" in it.
constexpr char kReportMark[] = " written by glowtile-simulator: its checks of recordings ";
// Handed to checkNamedOutput before the checks and to writeNamedOutput after them, so both go by
// the same opening bytes and the same mark.
const OutputKind kXmlOutput{QByteArrayLiteral("<?xml"),
                            "a report that glowtile-simulator --test wrote",
                            QByteArray(kReportMark)};

} // namespace

QString shownPath(const std::filesystem::path &path) {
#ifdef _WIN32
    return qtPath(path);
#else
    // Works on the raw bytes, as a file name here need not be in any encoding. Each turn of the
    // loop takes either one whole UTF-8 sequence or a single bad byte, so k grows every time and
    // the loop ends.
    const std::string &bytes = path.native();
    QString shown;
    std::size_t k = 0;
    while (k < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[k]);
        // The length of the sequence this byte begins, and the least value it may hold (an
        // overlong form is no UTF-8).
        const std::size_t length = byte < 0x80                   ? 1
                                   : byte >= 0xC2 && byte < 0xE0 ? 2
                                   : byte >= 0xE0 && byte < 0xF0 ? 3
                                   : byte >= 0xF0 && byte < 0xF5 ? 4
                                                                 : 0;
        // Only the payload bits of the first byte count; each following byte adds six more. For C3
        // A9 the value starts as 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
        char32_t value = length == 1   ? byte
                         : length == 2 ? byte & 0x1F
                         : length == 3 ? byte & 0x0F
                                       : byte & 0x07;
        // Length 0 marks a byte that cannot begin a sequence, and the second test keeps a sequence
        // cut off at the end of the name from being read past that end.
        bool valid = length > 0 && k + length <= bytes.size();
        for (std::size_t n = 1; valid && n < length; ++n) {
            const auto next = static_cast<unsigned char>(bytes[k + n]);
            valid = (next & 0xC0) == 0x80;
            value = (value << 6) | (next & 0x3F);
        }
        // Indexed by the sequence's length, so entry 0 is a mere filler. E0 80 80 has length 3 and
        // value 0, less than 0x800, and is refused; ED A0 80 gives 0xD800, a surrogate, and is
        // refused as well.
        constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && value >= kLeast[length] && value <= 0x10FFFF &&
                !(value >= 0xD800 && value <= 0xDFFF);
        if (valid) {
            shown += QString::fromUtf8(bytes.data() + k, qsizetype(length));
            k += length;
        } else {
            // Only this one byte is escaped and the next turn starts right after it, so valid text
            // that follows a bad byte is still shown as text. A lone FF becomes \xFF.
            shown += QStringLiteral("\\x") +
                     QString::number(byte, 16).rightJustified(2, QLatin1Char('0')).toUpper();
            ++k;
        }
    }
    return shown;
#endif
}

namespace {

// Upper and lower case count alike, so "A.GTREPLAY" is a recording too. The size 9 is that of
// ".gtreplay" with its dot. A file called just ".gtreplay" has no extension for std::filesystem
// and does not match.
bool namedLikeARecording(const std::filesystem::path &path) {
    return path.filename().extension().string().size() == 9 &&
           QString::fromStdString(path.filename().extension().string())
                   .compare(QLatin1String(".gtreplay"), Qt::CaseInsensitive) == 0;
}

// An entry, with why it cannot be checked when it cannot.
SuiteEntry entryFor(const std::filesystem::path &path) {
    // With refused left empty the entry counts as checkable; any text in it makes
    // runRecordingSuite record a failure without starting a process.
    SuiteEntry entry{path, QDir::toNativeSeparators(shownPath(path)), {}};
    // The child gets the path as a QString argument, so the path must survive the way to QString
    // and back unchanged. The first test catches names of which shownPath had to escape a byte,
    // the second any other loss on the way.
    if (qtPath(path) != shownPath(path) || systemPath(qtPath(path)) != path) {
        entry.refused = QStringLiteral("its name is not valid UTF-8, so it cannot be handed to "
                                       "a check; rename it");
        return entry;
    }
    std::error_code why;
    // Both are needed: symlink_status looks at the link itself, status at what it leads to. A link
    // to a regular file therefore passes, and a link whose target is missing can be told from
    // other failures. The second call overwrites why, so the message below speaks of the target.
    const std::filesystem::file_status link = std::filesystem::symlink_status(path, why);
    const std::filesystem::file_status status = std::filesystem::status(path, why);
    using std::filesystem::file_type;
    if (status.type() == file_type::regular)
        return entry;
    if (status.type() == file_type::not_found && link.type() == file_type::symlink)
        entry.refused = QStringLiteral("it is a link that leads nowhere");
    else if (status.type() == file_type::directory)
        entry.refused = QStringLiteral("it is a folder, not a recording");
    else if (status.type() == file_type::fifo)
        entry.refused = QStringLiteral("it is a FIFO, not a regular file");
    else if (why)
        entry.refused =
            QStringLiteral("cannot look at it: %1").arg(QString::fromLocal8Bit(why.message()));
    else
        entry.refused = QStringLiteral("it is not a regular file");
    return entry;
}

// Every entry named like a recording in folder and in its folders; a folder that cannot be
// read is an entry that fails too.
void collectIn(const std::filesystem::path &folder, std::vector<SuiteEntry> &found) {
    // One error code serves the opening and every increment, so a folder that fails half way ends
    // the loop, keeps the entries found so far and gets an entry of its own below.
    std::error_code why;
    std::vector<std::filesystem::path> folders;
    std::filesystem::directory_iterator it(folder, why);
    for (; !why && it != std::filesystem::directory_iterator(); it.increment(why)) {
        const std::filesystem::path &path = it->path();
        // Errors while looking at one entry go here and not into why, as they would otherwise end
        // the walk through the whole folder.
        std::error_code ignored;
        // A folder named like a recording passes both tests: it becomes a refused entry, and its
        // contents are searched as well.
        if (namedLikeARecording(path))
            found.push_back(entryFor(path));
        // Links to folders are not followed: they might lead round in a circle.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            folders.push_back(path);
    }
    if (why)
        found.push_back({folder, QDir::toNativeSeparators(shownPath(folder)),
                         QStringLiteral("the folder cannot be read: %1")
                             .arg(QString::fromLocal8Bit(why.message()))});
    for (const std::filesystem::path &inner : folders)
        collectIn(inner, found);
}

} // namespace

Expected<std::vector<SuiteEntry>, QString>
collectRecordings(const std::vector<std::filesystem::path> &paths) {
    // The paths keep the order in which they were given; only the contents of each folder are
    // sorted. With no paths at all the result is an empty list, not an error.
    std::vector<SuiteEntry> found;
    for (const std::filesystem::path &path : paths) {
        std::error_code why;
        // Asks about the link itself, so that a link leading nowhere counts as present and gets
        // its precise reason from entryFor instead of stopping the whole suite here.
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, why)))
            return failure(QStringLiteral("%1 is neither a recording nor a folder")
                               .arg(QDir::toNativeSeparators(shownPath(path))));
        // This follows links: a link to a folder that is named directly is searched, while
        // collectIn passes over such links further down.
        if (!std::filesystem::is_directory(path, why)) {
            found.push_back(entryFor(path));
            continue;
        }
        std::vector<SuiteEntry> inFolder;
        collectIn(path, inFolder);
        if (inFolder.empty())
            return failure(QStringLiteral("there is no *.gtreplay in %1")
                               .arg(QDir::toNativeSeparators(shownPath(path))));
        std::sort(inFolder.begin(), inFolder.end(),
                  [](const SuiteEntry &a, const SuiteEntry &b) { return a.shown < b.shown; });
        for (SuiteEntry &entry : inFolder)
            found.push_back(std::move(entry));
    }
    // Each once: two checks of one recording would write its pictures at once.
    std::vector<SuiteEntry> once;
    std::vector<std::filesystem::path> seen;
    for (SuiteEntry &entry : found) {
        std::error_code why;
        // Resolves links, so a recording and a link to it count as one, and the entry that came
        // first stays. A link leading nowhere has no canonical path; its absolute path, tidied as
        // text, stands in.
        std::filesystem::path canonical = std::filesystem::canonical(entry.path, why);
        if (why)
            canonical = std::filesystem::absolute(entry.path, why).lexically_normal();
        if (std::find(seen.begin(), seen.end(), canonical) == seen.end()) {
            seen.push_back(canonical);
            once.push_back(std::move(entry));
        }
    }
    return once;
}

// "runs/a.gtreplay" gives "runs/a". Unlike namedLikeARecording this minds the case, so
// "runs/A.GTREPLAY" stays whole and serves as the prefix as it is.
QString RecordingCheck::picturePrefix(const QString &recording) {
    QString prefix = recording;
    if (prefix.endsWith(QLatin1String(".gtreplay")))
        prefix.chop(9);
    return prefix;
}

// Picks from standard output just the lines that begin with "difference" or "the panel", then adds
// all that standard error holds. The last test makes sure the result is never empty, even for a
// check that failed in silence.
QString RecordingCheck::reason() const {
    QStringList said = lines(out).filter(QRegularExpression(QStringLiteral("^(difference|the "
                                                                           "panel)")));
    said << lines(err);
    if (status < 0)
        said << QStringLiteral("the check did not end by itself");
    if (said.isEmpty())
        said << QStringLiteral("the check ended with status %1").arg(status);
    return said.join(QLatin1Char('\n'));
}

// notRun is tested first because such a check may hold any status. Both strings go into one arg()
// call, which fills the places together, so a file name that contains "%2" is printed as it is.
QString RecordingCheck::line() const {
    const QString name = QDir::toNativeSeparators(recording);
    if (notRun)
        return QStringLiteral("SKIP %1: not run: stopped by a signal").arg(name);
    if (passed()) {
        const QStringList said = lines(out);
        return QStringLiteral("ok   %1: %2").arg(name, said.isEmpty() ? QString() : said.last());
    }
    return QStringLiteral("FAIL %1: %2")
        .arg(name, reason().replace(QLatin1Char('\n'), QLatin1String("; ")));
}

// Needs the final checks: the counts are taken before the first element, as they are attributes of
// the elements that enclose the test cases. A check that was not run is counted as skipped and not
// as failed.
QByteArray junitReport(const std::vector<RecordingCheck> &checks, double seconds) {
    const auto failed = std::count_if(checks.begin(), checks.end(),
                                      [](const RecordingCheck &c) { return c.failed(); });
    const auto skipped = std::count_if(checks.begin(), checks.end(),
                                       [](const RecordingCheck &c) { return c.notRun; });
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeComment(QString::fromLatin1(kReportMark));
    // Called right after each of the two outer start elements, since attributes can be written
    // only before an element gets content. Both carry the same totals because there is a single
    // suite.
    const auto counts = [&] {
        w.writeAttribute(QStringLiteral("tests"), QString::number(checks.size()));
        w.writeAttribute(QStringLiteral("failures"), QString::number(failed));
        w.writeAttribute(QStringLiteral("errors"), QStringLiteral("0"));
        w.writeAttribute(QStringLiteral("skipped"), QString::number(skipped));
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
        w.writeAttribute(QStringLiteral("classname"),
                         QDir::toNativeSeparators(QDir::cleanPath(info.path())));
        w.writeAttribute(QStringLiteral("file"), QDir::toNativeSeparators(check.recording));
        w.writeAttribute(QStringLiteral("time"), QString::number(check.seconds, 'f', 3));
        if (check.notRun) {
            w.writeStartElement(QStringLiteral("skipped"));
            w.writeAttribute(QStringLiteral("message"), QStringLiteral("stopped by a signal"));
            w.writeEndElement();
        } else if (!check.passed()) {
            const QString reason = check.reason();
            w.writeStartElement(QStringLiteral("failure"));
            // The attribute gets the first two lines of the reason, joined by "; "; the element's
            // text holds all of them.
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

int runRecordingSuite(const std::vector<std::filesystem::path> &paths, const SuiteOptions &options,
                      std::FILE *out, std::FILE *err) {
    const Expected<std::vector<SuiteEntry>, QString> recordings = collectRecordings(paths);
    if (!recordings) {
        print(err, QStringLiteral("glowtile-simulator: ") + recordings.error());
        return 2;
    }
    if (recordings->empty()) {
        print(err, QStringLiteral("glowtile-simulator: --test needs recordings or folders"));
        return 2;
    }
    // Asked before the checks run, which may take long, and asked again when it is written.
    QStringList read;
    // The recordings are passed along with the report's name, both here and at the final write, as
    // the files this run reads.
    for (const SuiteEntry &entry : *recordings)
        read << qtPath(entry.path);
    if (options.junit)
        if (const Expected<void, QString> free = checkNamedOutput(*options.junit, kXmlOutput, read);
            !free) {
            print(err, QStringLiteral("glowtile-simulator: ") + free.error());
            return 2;
        }
    QElapsedTimer total;
    total.start();
    // Sized once and never resized, because the callbacks below keep references to these vectors
    // and find their check by its index k.
    std::vector<RecordingCheck> checks(std::size_t(recordings->size()));
    std::vector<bool> done(checks.size(), false);
    std::size_t nextToStart = 0;
    std::size_t nextToPrint = 0;
    unsigned running = 0;
    QEventLoop loop;
    std::vector<QProcess *> processes(checks.size(), nullptr); // those running
    int stoppedBy = 0;
    // Stops at the first check that is not done. If number 2 ends before number 0, nothing
    // appears; once 0 and 1 are done, all three lines come out.
    const auto printDone = [&] {
        // In the order given, whichever ended first.
        while (nextToPrint < checks.size() && done[nextToPrint])
            print(out, checks[nextToPrint++].line());
    };
    if (options.whenStopped)
        options.whenStopped(&loop, [&](int signal) {
            // The first signal decides the exit status; later ones change nothing.
            if (stoppedBy)
                return;
            stoppedBy = signal;
            // None starts any more; those running are asked to end, and made to soon after.
            nextToStart = checks.size();
            for (QProcess *process : processes)
                if (process) {
                    process->terminate();
                    // The process is the timer's context object, so the kill is dropped if the
                    // process has ended and been deleted within the 3 seconds.
                    QTimer::singleShot(3000, process, &QProcess::kill);
                }
            if (running == 0)
                loop.quit();
        });
    // A std::function, because finish calls startMore again from inside it to fill the slot that
    // became free.
    std::function<void()> startMore;
    startMore = [&] {
        // A value of 0 for jobs still runs one check at a time.
        while (running < std::max(1u, options.jobs) && nextToStart < checks.size()) {
            // The index is claimed before anything starts. A start that fails at once calls
            // finish, and through it startMore again, while this loop is still under way; the
            // inner call then goes on with the next index.
            const std::size_t k = nextToStart++;
            RecordingCheck &check = checks[k];
            const SuiteEntry &entry = (*recordings)[k];
            check.recording = entry.shown;
            // A refused entry uses no slot and gets status 1, so it counts as an ordinary failure
            // with its reason on the FAIL line.
            if (!entry.refused.isEmpty()) {
                check.status = 1;
                check.err = entry.refused;
                done[k] = true;
                printDone();
                continue;
            }
            auto *process = new QProcess(&loop);
            endWithThisProgram(*process);
            processes[k] = process;
            auto *clock = new QElapsedTimer;
            clock->start();
            ++running;
            // Must run exactly once per process, since it deletes clock and lowers running. A
            // process that started ends through finished, one that did not through errorOccurred
            // with FailedToStart; other errors are ignored there.
            const auto finish = [&, k, process, clock](int status) {
                RecordingCheck &c = checks[k];
                c.status = status;
                // Ended by the stop rather than by itself.
                c.notRun = stoppedBy != 0 && (status < 0 || status >= 128);
                processes[k] = nullptr;
                c.out = QString::fromLocal8Bit(process->readAllStandardOutput());
                // Appends, because the time limit or a failed start may have put its own text
                // there already.
                c.err += QString::fromLocal8Bit(process->readAllStandardError());
                c.seconds = double(clock->elapsed()) / 1000;
                delete clock;
                // This runs inside a signal of the process itself, so the process must not be
                // deleted before control is back in the event loop.
                process->deleteLater();
                done[k] = true;
                --running;
                printDone();
                startMore();
                if (running == 0 && nextToStart == checks.size())
                    loop.quit();
            };
            QObject::connect(process, &QProcess::finished, &loop,
                             [finish](int code, QProcess::ExitStatus how) {
                                 finish(how == QProcess::NormalExit ? code : -1);
                             });
            QObject::connect(process, &QProcess::errorOccurred, &loop,
                             [&checks, k, process, finish](QProcess::ProcessError e) {
                                 if (e != QProcess::FailedToStart)
                                     return;
                                 checks[k].err = process->errorString();
                                 finish(-1);
                             });
            // The path reaches the child unchanged, because entryFor has refused every name that
            // qtPath cannot carry.
            QStringList arguments = {QStringLiteral("--headless"),
                                     QStringLiteral("--check"),
                                     QStringLiteral("--force"),
                                     QStringLiteral("--replay"),
                                     qtPath(entry.path),
                                     QStringLiteral("--check-pictures"),
                                     RecordingCheck::picturePrefix(qtPath(entry.path))};
            arguments << QStringLiteral("--timeout") << QString::number(options.timeout, 'f', 3);
            if (!options.game.isEmpty())
                arguments << QStringLiteral("--") << options.game;
            // The check keeps its own time; one that hangs in a call all the same is ended a
            // little later from here.
            QTimer::singleShot(std::chrono::milliseconds(qint64(options.timeout * 1000) + 30000),
                               process, [&checks, k, process, timeout = options.timeout] {
                                   checks[k].err +=
                                       QStringLiteral("the check did not end within its time "
                                                      "limit of %1 s\n")
                                           .arg(timeout);
                                   process->kill();
                               });
            process->start(options.program, arguments);
        }
    };
    startMore();
    // A check that could not start at all ends at once, before the loop runs.
    if (running > 0)
        loop.exec();
    // What a stop signal kept from starting.
    for (std::size_t k = 0; k < checks.size(); ++k)
        if (!done[k]) {
            // These never had startMore fill in their name. Once they are marked done, printDone
            // can pass them and print what was held up behind them.
            checks[k].recording = (*recordings)[k].shown;
            checks[k].notRun = done[k] = true;
        }
    printDone();

    const auto failed = std::size_t(std::count_if(
        checks.begin(), checks.end(), [](const RecordingCheck &c) { return c.failed(); }));
    const auto notRun = std::size_t(std::count_if(
        checks.begin(), checks.end(), [](const RecordingCheck &c) { return c.notRun; }));
    // A library that cannot be loaded or hosted is the runner's fault, not the game's.
    const bool runnerBroken =
        std::any_of(checks.begin(), checks.end(),
                    [](const RecordingCheck &c) { return c.status == kSuiteLibraryUnusable; });
    // A check with status 3 outweighs ordinary failures. A report that cannot be written then
    // replaces either with 2, and a stop signal replaces all of these at the return: signal 2
    // gives 130.
    int status = runnerBroken ? kSuiteLibraryUnusable : failed ? 1 : 0;
    if (options.junit) {
        const Expected<void, QString> written = writeNamedOutput(
            *options.junit, kXmlOutput, junitReport(checks, double(total.elapsed()) / 1000), read);
        if (!written) {
            print(err, QStringLiteral("glowtile-simulator: ") + written.error());
            status = 2;
        }
    }
    // No check is both failed and not run, so the subtraction cannot go below zero: of 10 checks
    // with 2 failed and 3 not run, 5 passed.
    QString summary =
        QStringLiteral("%1 passed, %2 failed").arg(checks.size() - failed - notRun).arg(failed);
    if (notRun)
        summary += QStringLiteral(", %1 not run: stopped by a signal").arg(notRun);
    print(out, summary);
    return stoppedBy ? 128 + stoppedBy : status;
}
