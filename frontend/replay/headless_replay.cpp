// SPDX-License-Identifier: MIT
// A headless playback.
#include "frontend/replay/headless_replay.h"

#include "frontend/record/capture_file.h"
#include "frontend/record/gif_recorder.h"
#include "frontend/record/panel_raster.h"
#include "frontend/replay/game_digest.h"
#include "frontend/replay/game_run.h"
#include "frontend/replay/manual_step_timer.h"
#include "frontend/replay/named_output.h"
#include "frontend/replay/picture_checksum.h"
#include "frontend/replay/replay_loading.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

namespace {

QString checksumText(const std::optional<std::uint64_t> &checksum) {
    if (!checksum)
        return QStringLiteral("none");
    return QStringLiteral("%1").arg(*checksum, 16, 16, QLatin1Char('0'));
}

void print(std::FILE *to, const QString &line) {
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), to);
}

// What the library's info text says went wrong with the game: refused or stopped by a fault,
// as the lines "not loaded: ..." and "stopped: ..." say; empty when nothing.
QString libraryComplaint(RunSession &session) {
    const std::array<char, GLOWTILE_INFO_SIZE> info = session.info();
    const std::string text(info.data(), std::find(info.begin(), info.end(), '\0'));
    for (const QString &line : QString::fromLocal8Bit(text).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("not loaded: ")) ||
            line.startsWith(QLatin1String("stopped: ")))
            return line;
    return {};
}

} // namespace

HeadlessReplay::HeadlessReplay(SimLibrary &library, const ReplayOptions &options)
    : library_(library), options_(options) {
    pending_ = options_.picturesAt;
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const PictureAt &a, const PictureAt &b) { return a.step < b.step; });
}

int HeadlessReplay::fail(std::FILE *err, const QString &message) {
    print(err, QStringLiteral("glowtile-simulator: ") + message);
    return kBadUsage;
}

int HeadlessReplay::run(const std::string &gamePathGiven, std::FILE *out, std::FILE *err) {
    std::optional<LoadedReplay> loaded;
    std::string gamePath = gamePathGiven;
    bool cutShort = false;
    if (options_.replay) {
        inputs_ << QString::fromStdString(*options_.replay);
        // A FIFO with no writer would hold the run for good before any signal is looked at.
        if (const Expected<void, QString> regular =
                checkInputFile(inputs_.front(), QStringLiteral("the recording"));
            !regular)
            return fail(err, regular.error());
        Expected<LoadedReplay, QString> opened =
            loadReplay(inputs_.front(), gamePathGiven, options_.force);
        if (!opened)
            return fail(err, opened.error());
        loaded = std::move(*opened);
        gamePath = loaded->gamePath;
        // A check passes only a whole recording: one cut short (a full disk, a kill) may have
        // lost any number of steps after its last line.
        if (options_.check && loaded->replay.cut) {
            cutShort = true;
            print(err, QStringLiteral("glowtile-simulator: cut short after step %1: %2 has no end "
                                      "line, so it cannot pass a check")
                           .arg(loaded->replay.endStep)
                           .arg(QDir::toNativeSeparators(inputs_.front())));
        } else if (!loaded->note.isEmpty()) {
            print(err, QStringLiteral("glowtile-simulator: ") + loaded->note);
        }
    } else if (gamePath.empty()) {
        return fail(err, QStringLiteral("--headless without --replay plays a game: name it"));
    } else if (const Expected<void, QString> game = checkGameFile(QString::fromStdString(gamePath));
               !game) {
        return fail(err, game.error());
    }
    inputs_ << QString::fromStdString(gamePath);

    const std::uint64_t lastPicture = pending_.empty() ? 0 : pending_.back().step;
    if (options_.untilStep && lastPicture > *options_.untilStep)
        return fail(err, QStringLiteral("--picture-at %1 lies after --until-step %2")
                             .arg(lastPicture)
                             .arg(*options_.untilStep));
    const std::uint64_t recordedEnd = loaded ? loaded->replay.endStep : 0;
    const std::uint64_t target = options_.untilStep.value_or(std::max(recordedEnd, lastPicture));

    QStringList pictures;
    for (const PictureAt &at : pending_)
        pictures << QString::fromStdString(at.path);
    if (options_.checkPictures)
        for (const char *end : {"-agreed.png", "-played.png"})
            pictures << QString::fromStdString(*options_.checkPictures + end);
    for (const QString &picture : pictures)
        if (const Expected<void, QString> free = checkNamedOutput(picture, kPngOutput, inputs_);
            !free)
            return fail(err, free.error());

    // Scripted inputs are played as a recording's are: each call at its step.
    std::optional<Replay> script;
    if (!options_.inputs.empty() || options_.inputsFile) {
        Expected<Replay, QString> made = scriptedInputs(target);
        if (!made)
            return fail(err, made.error());
        script = std::move(*made);
    }

    // The same run the window's program builds, paced by no clock.
    GameRun run(library_, std::make_unique<ManualStepTimer>());
    RunSession &session = run.session();
    if (loaded)
        run.playBack(loaded->replay).runTo(target);
    else if (script)
        run.playBack(*script).runTo(target);
    GifRecorder gif(options_.zoom);
    if (options_.gif) {
        Expected<NewFile, QString> file =
            createNamedOutput(QString::fromStdString(*options_.gif), kGifOutput, inputs_);
        if (!file)
            return fail(err, file.error());
        if (const auto started = gif.start(std::move(*file), {}); !started)
            return fail(err, started.error());
        session.addOutput(gif);
    }
    // Renewing: the same inputs, written down again with the game as it is now.
    // It is written beside its file and takes the file's place only once it is whole, so that
    // a renewal that fails leaves the recording it renews as it was.
    InputRecorder &recorder = run.inputRecorder();
    const QString recordingTarget =
        options_.recordInputs ? QString::fromStdString(*options_.recordInputs) : QString();
    QString recordingBeside;
    if (options_.recordInputs) {
        Expected<NewFile, QString> file =
            createBesideNamedOutput(recordingTarget, kRecordingOutput, inputs_, *disk_);
        if (!file)
            return fail(err, file.error());
        recordingBeside = qtPath(file->path());
        recorder.arm(std::move(*file));
    }
    // A recording that cannot start or cannot be written any more ends the run: nothing that
    // follows could be kept.
    recorder.setEndHandler(
        [this, recordingBeside, recordingTarget](const Expected<void, QString> &ended) {
            if (!ended && writeError_.isEmpty())
                writeError_ = QString(ended.error())
                                  .replace(QDir::toNativeSeparators(recordingBeside),
                                           QDir::toNativeSeparators(recordingTarget));
        });
    // The playback and the check keep what they need of the events, which are held once.
    if (options_.check)
        check_.emplace(std::move(loaded->replay));
    else if (loaded)
        loaded->replay.events = {};
    session.addListener(*this);

    started_ = lastProgress_ = std::chrono::steady_clock::now();
    session.initGame(gamePath);
    QString refused = libraryComplaint(session);
    // Asking the library now and then is cheap next to the ticks between, even through its host:
    // every two of the longest stretches.
    constexpr std::uint64_t kTicksBetweenQuestions = 2 * kMaxTicksPerStretch;
    int interrupted = 0; // the stop signal's number
    bool timedOut = false;
    std::uint64_t ticks = 0;
    while (refused.isEmpty() && writeError_.isEmpty() && session.steps() < target &&
           !session.gameStopped() && !(check_ && check_->difference())) {
        interrupted = stopRequested_ ? stopRequested_() : 0;
        if (interrupted != 0)
            break;
        // The questions come after the same ticks whatever the stretches: the library sees the
        // calls of a playback tick by tick. A check stops at the first tick that differs: the
        // recorded pictures go with each stretch, so that the library's side stops there too.
        const auto room = kTicksBetweenQuestions - ticks % kTicksBetweenQuestions;
        const int ran =
            session.tickStretch(int(std::min<std::uint64_t>(room, std::uint64_t(stretchTicks_))),
                                target, check_ ? &*check_ : nullptr);
        if (ran == 0)
            break;
        ticks += std::uint64_t(ran);
        if (ticks % kTicksBetweenQuestions == 0) {
            refused = libraryComplaint(session);
            showProgress(session.steps(), target, err);
            // A game that never ends its wait must not hold a CI up for hours.
            if (options_.timeout &&
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count() >
                    *options_.timeout) {
                timedOut = true;
                break;
            }
        }
    }
    if (refused.isEmpty())
        refused = libraryComplaint(session);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started_;
    figures_.steps = session.steps();
    figures_.seconds = took.count();
    figures_.gameSeconds = std::chrono::duration<double>(session.gameTime()).count();
    if (check_ && !check_->difference()) {
        check_->stepsCompleted(session.steps());
        noteDifference();
    }
    savePicturesUpTo(session.steps());
    const bool stopped = session.gameStopped();
    const QString stopReason = QString::fromStdString(session.stopReason());
    if (recorder.recording() || recorder.armed()) {
        if (const Expected<void, QString> kept = recorder.stop(session.steps());
            !kept && writeError_.isEmpty())
            writeError_ = kept.error();
    }
    session.end();
    session.removeListener(*this);

    int status = kAllMatched;
    if (check_ && check_->difference()) {
        const PictureDifference &d = *check_->difference();
        print(out, QStringLiteral("difference at step %1: recorded picture %2, played %3")
                       .arg(d.step)
                       .arg(checksumText(d.recorded), checksumText(d.played)));
        // Named only when they are there to be looked at.
        if (options_.checkPictures && differencePicturesProblem_.isEmpty())
            print(out, QStringLiteral("the panel before step %1 is %2-agreed.png, the panel the "
                                      "playback showed %2-played.png")
                           .arg(d.step)
                           .arg(QString::fromStdString(*options_.checkPictures)));
        else if (options_.checkPictures)
            print(out, QStringLiteral("the panel's pictures of step %1 were not saved: %2")
                           .arg(d.step)
                           .arg(differencePicturesProblem_.join(QLatin1String("; "))));
        status = kDiffered;
    }
    if (cutShort)
        status = kDiffered;
    if (timedOut) {
        print(err, QStringLiteral("glowtile-simulator: timed out: %1 s went by at step %2 of %3")
                       .arg(*options_.timeout)
                       .arg(figures_.steps)
                       .arg(target));
        status = kDiffered;
    }
    if (interrupted)
        print(err, QStringLiteral("glowtile-simulator: stopped by a signal after %1 steps")
                       .arg(figures_.steps));
    if (stopped) {
        print(err, QStringLiteral("glowtile-simulator: the game stopped after %1 steps: %2")
                       .arg(figures_.steps)
                       .arg(stopReason));
        status = kDiffered;
    } else if (!refused.isEmpty()) {
        print(err, QStringLiteral("glowtile-simulator: by step %1 the library says: %2")
                       .arg(figures_.steps)
                       .arg(refused));
        status = kDiffered;
    }
    if (options_.gif && gif.lastFailure() && writeError_.isEmpty())
        writeError_ = *gif.lastFailure();
    if (options_.recordInputs)
        keepRecording(recordingBeside, recordingTarget, interrupted != 0 || timedOut);
    if (!writeError_.isEmpty()) {
        print(err, QStringLiteral("glowtile-simulator: ") + writeError_);
        status = std::max(status, kBadUsage);
    }
    const double seconds = std::max(figures_.seconds, 1e-9);
    QString summary = QStringLiteral("played %1 steps, %2 pictures in %3 s: %4 steps/s, %5x "
                                     "real time")
                          .arg(figures_.steps)
                          .arg(figures_.pictures)
                          .arg(figures_.seconds, 0, 'f', 3)
                          .arg(double(figures_.steps) / seconds, 0, 'f', 0)
                          .arg(figures_.gameSeconds / seconds, 0, 'f', 1);
    if (check_ && !check_->difference())
        summary += QStringLiteral("; all %1 recorded pictures matched").arg(check_->matched());
    // Passing again: the pictures of an earlier difference are out of date.
    if (status == kAllMatched && !interrupted && check_ && !check_->difference() &&
        options_.checkPictures)
        for (const char *ending : {"-agreed.png", "-played.png"})
            removeNamedOutput(QString::fromStdString(*options_.checkPictures + ending), kPngOutput,
                              inputs_);
    if (loaded && loaded->otherGame)
        summary += QStringLiteral("; the game's SHA-256 is not the recorded one");
    print(out, summary);
    return interrupted ? kSignalled + interrupted : status;
}

Expected<Replay, QString> HeadlessReplay::scriptedInputs(std::uint64_t target) {
    std::vector<ScriptedInput> inputs = options_.inputs;
    if (options_.inputsFile) {
        const QString path = QString::fromStdString(*options_.inputsFile);
        if (const Expected<void, QString> regular =
                checkInputFile(path, QStringLiteral("the inputs file"));
            !regular)
            return failure(regular.error());
        inputs_ << path;
        QFile file(path);
        // A list of inputs, not a recording: a megabyte is tens of thousands of them.
        constexpr qint64 kMostBytes = 1 << 20;
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMostBytes)
            return failure(QStringLiteral("cannot read the inputs file %1: %2")
                               .arg(QDir::toNativeSeparators(path),
                                    file.isOpen() ? QStringLiteral("it is larger than 1 MiB")
                                                  : file.errorString()));
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (qsizetype k = 0; k < lines.size(); ++k) {
            const QByteArray line = lines[k].trimmed();
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            ScriptedInput input;
            if (const std::string error = parseScriptedInput(line.toStdString(), input);
                !error.empty())
                return failure(QStringLiteral("%1 line %2: %3")
                                   .arg(QDir::toNativeSeparators(path))
                                   .arg(k + 1)
                                   .arg(QString::fromStdString(error)));
            if (input.step > target)
                return failure(QStringLiteral("%1 line %2: the input at step %3 lies after "
                                              "--until-step %4")
                                   .arg(QDir::toNativeSeparators(path))
                                   .arg(k + 1)
                                   .arg(input.step)
                                   .arg(target));
            inputs.push_back(input);
        }
    }
    std::stable_sort(
        inputs.begin(), inputs.end(),
        [](const ScriptedInput &a, const ScriptedInput &b) { return a.step < b.step; });
    Replay script;
    // Held to the run's end: a playback lets its inputs go at its last step.
    script.endStep = target;
    for (const ScriptedInput &input : inputs)
        script.events.push_back(
            {.kind = input.pad < 0 ? ReplayEventKind::Keys : ReplayEventKind::Pad,
             .pad = std::uint8_t(std::max(input.pad, 0)),
             .source = ReplaySource::Replay,
             .value = input.value,
             // It reaches the library after the steps before its own.
             .step = input.step - 1});
    return script;
}

// The recording written beside its file takes the file's place only when it is whole and the
// run went to its end; otherwise the file stays as it was.
void HeadlessReplay::keepRecording(const QString &beside, const QString &target, bool interrupted) {
    const QString shown = QDir::toNativeSeparators(target);
    const bool there = std::filesystem::exists(systemPath(target));
    const QString left = there ? QStringLiteral("%1 was left as it was").arg(shown)
                               : QStringLiteral("no recording was kept");
    if (!writeError_.isEmpty()) {
        removeBesideOutput(beside);
        writeError_ += QStringLiteral("; ") + left;
    } else if (interrupted) {
        removeBesideOutput(beside);
        writeError_ = QStringLiteral("the recording %1 did not reach its end; %2").arg(shown, left);
    } else if (const Expected<void, QString> replaced =
                   replaceNamedOutput(beside, target, kRecordingOutput, inputs_);
               !replaced) {
        writeError_ = replaced.error() + QStringLiteral("; ") + left;
    }
}

void HeadlessReplay::showProgress(std::uint64_t steps, std::uint64_t target, std::FILE *err) {
    // Quiet for a short run; then about once a second, so that a long one is seen to go on.
    const auto now = std::chrono::steady_clock::now();
    if (now - started_ < std::chrono::seconds(3) || now - lastProgress_ < std::chrono::seconds(1))
        return;
    lastProgress_ = now;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    // At the pace so far: a recording that claims far more steps than it can mean shows here.
    const double left =
        steps ? seconds * double(target - std::min(steps, target)) / double(steps) : 0;
    print(err, QStringLiteral("glowtile-simulator: step %1 of %2 (%3%) after %4 s, about %5 s "
                              "left")
                   .arg(steps)
                   .arg(target)
                   .arg(target ? double(steps) * 100 / double(target) : 100.0, 0, 'f', 1)
                   .arg(seconds, 0, 'f', 0)
                   .arg(left, 0, 'g', 3));
    std::fflush(err);
}

void HeadlessReplay::pictureFetched(std::uint64_t step, const Picture &picture) {
    // Pictures asked for at earlier steps show the panel as it stood before this one.
    savePicturesUpTo(step - 1);
    if (check_ && !differenceNoted_) {
        check_->picture(step, pictureChecksum(picture));
        if (check_->difference()) {
            differenceNoted_ = true;
            saveDifference(shown_, check_->difference()->played ? picture : shown_);
        }
    }
    shown_ = picture;
    ++figures_.pictures;
}

void HeadlessReplay::tickCounted(std::uint64_t steps) {
    savePicturesUpTo(steps);
    if (check_ && !differenceNoted_) {
        check_->stepsCompleted(steps);
        noteDifference();
    }
}

// A recorded picture that never came: the panel stayed as it was.
void HeadlessReplay::noteDifference() {
    if (differenceNoted_ || !check_->difference())
        return;
    differenceNoted_ = true;
    saveDifference(shown_, shown_);
}

void HeadlessReplay::saveDifference(const Picture &agreed, const Picture &played) {
    if (!options_.checkPictures)
        return;
    const std::pair<const Picture &, const char *> pictures[] = {{agreed, "-agreed.png"},
                                                                 {played, "-played.png"}};
    for (const auto &[picture, ending] : pictures)
        if (!savePng(picture, *options_.checkPictures + ending))
            differencePicturesProblem_ << lastSaveProblem_;
}

void HeadlessReplay::savePicturesUpTo(std::uint64_t step) {
    while (nextPending_ < pending_.size() && pending_[nextPending_].step <= step)
        savePng(shown_, pending_[nextPending_++].path);
}

bool HeadlessReplay::savePng(const Picture &picture, const std::string &path) {
    const QString name = QString::fromStdString(path);
    // Encoded in memory first, so that a failure to write is the system's own, which says why.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QString problem;
    if (!renderPanel(ledColours(picture), options_.zoom).save(&buffer, "PNG"))
        problem = QStringLiteral("the picture %1 cannot be made into a PNG file").arg(name);
    else if (Expected<void, QString> written = writeNamedOutput(name, kPngOutput, png, inputs_);
             !written)
        problem = written.error();
    if (problem.isEmpty())
        return true;
    lastSaveProblem_ = problem;
    if (writeError_.isEmpty())
        writeError_ = problem;
    return false;
}
