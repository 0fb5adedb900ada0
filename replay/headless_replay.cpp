// SPDX-License-Identifier: MIT
// A headless playback.
#include "replay/headless_replay.h"

#include "record/gif_recorder.h"
#include "record/panel_raster.h"
#include "replay/game_digest.h"
#include "replay/game_run.h"
#include "replay/manual_step_timer.h"
#include "replay/named_output.h"
#include "replay/picture_checksum.h"
#include "replay/replay_loading.h"

#include <QBuffer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

namespace {

// Runs a game up to a target step with no window, and turns what it showed into PNG files, a GIF,
// a renewed recording, a verdict on the recorded pictures and an exit status. run settles the
// inputs and output names first, then connects the listeners, ticks the session in stretches and
// reports. During the ticks the session calls back pictureFetched and tickCounted, which feed the
// check and save the pictures that are due. Both work from shown_, which is replaced only after
// the check and the older saves have used it.
QString checksumText(const std::optional<std::uint64_t> &checksum) {
    if (!checksum)
        return QStringLiteral("none");
    // Padded to 16 hex digits, so that two checksums line up: 0x2a becomes 000000000000002a.
    return QStringLiteral("%1").arg(*checksum, 16, 16, QLatin1Char('0'));
}

void print(std::FILE *to, const QString &line) {
    // The temporary byte array lives until fputs returns, so its constData stays valid for the
    // call.
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), to);
}

// What the library's info text says went wrong with the game: refused or stopped by a fault,
// as the lines "not loaded: ..." and "stopped: ..." say; empty when nothing.
QString libraryComplaint(RunSession &session) {
    const std::array<char, GLOWTILE_INFO_SIZE> info = session.info();
    // The search is bounded by the array, so a text that fills it without a terminating zero is
    // still read correctly.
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
    // savePicturesUpTo walks this list once from front to back and run takes its last entry as the
    // latest step, so it must be sorted. The stable sort keeps pictures of the same step in the
    // order they were asked for.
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
    // inputs_ collects the files this run reads, the recording (if any) and then the game. The
    // list goes along with every check, creation and write of a named output below.
    if (options_.replay) {
        inputs_ << QString::fromStdString(*options_.replay);
        Expected<LoadedReplay, QString> opened =
            loadReplay(inputs_.front(), gamePathGiven, options_.force);
        if (!opened)
            return fail(err, opened.error());
        loaded = std::move(*opened);
        gamePath = loaded->gamePath;
        if (!loaded->note.isEmpty())
            print(err, QStringLiteral("glowtile-simulator: ") + loaded->note);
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
    // Read now, because the replay is moved into the check further down.
    const std::uint64_t recordedEnd = loaded ? loaded->replay.endStep : 0;
    // An explicit --until-step wins; otherwise the run goes on to the later of the recording's end
    // and the last picture. With an end at 500 and a picture at 620 the target is 620. With
    // neither a recording nor pictures it is 0, and the loop below makes no tick.
    const std::uint64_t target = options_.untilStep.value_or(std::max(recordedEnd, lastPicture));

    QStringList pictures;
    for (const PictureAt &at : pending_)
        pictures << QString::fromStdString(at.path);
    // These two names are checked although they are written only if a difference turns up, so that
    // a bad name is refused before the playback and not at the end of a long one.
    if (options_.checkPictures)
        for (const char *end : {"-agreed.png", "-played.png"})
            pictures << QString::fromStdString(*options_.checkPictures + end);
    for (const QString &picture : pictures)
        if (const Expected<void, QString> free = checkNamedOutput(picture, kPngOutput, inputs_);
            !free)
            return fail(err, free.error());

    // The same run the window's program builds, paced by no clock.
    GameRun run(library_, std::make_unique<ManualStepTimer>());
    RunSession &session = run.session();
    if (loaded)
        run.playBack(loaded->replay).runTo(target);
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
    InputRecorder &recorder = run.inputRecorder();
    if (options_.recordInputs) {
        Expected<NewFile, QString> file = createNamedOutput(
            QString::fromStdString(*options_.recordInputs), kRecordingOutput, inputs_);
        if (!file)
            return fail(err, file.error());
        recorder.arm(std::move(*file));
    }
    // The playback and the check keep what they need of the events, which are held once.
    if (options_.check)
        check_.emplace(std::move(loaded->replay));
    else if (loaded)
        loaded->replay.events = {};
    session.addListener(*this);

    // Set before the game is loaded, so the time and speed in the summary include the loading.
    started_ = lastProgress_ = std::chrono::steady_clock::now();
    session.initGame(gamePath);
    // Asked before the first tick: a game that the library refused never enters the loop.
    QString refused = libraryComplaint(session);
    // Asking the library now and then is cheap next to the ticks between, even through its host:
    // every two of the longest stretches.
    constexpr std::uint64_t kTicksBetweenQuestions = 2 * kMaxTicksPerStretch;
    bool interrupted = false;
    std::uint64_t ticks = 0;
    while (refused.isEmpty() && session.steps() < target && !session.gameStopped() &&
           !(check_ && check_->difference())) {
        if (stopRequested_ && stopRequested_()) {
            interrupted = true;
            break;
        }
        // The questions come after the same ticks whatever the stretches: the library sees the
        // calls of a playback tick by tick. A check stops at the first tick that differs: the
        // recorded pictures go with each stretch, so that the library's side stops there too.
        const auto room = kTicksBetweenQuestions - ticks % kTicksBetweenQuestions;
        // room cuts the stretch short at the next question. If questions came every 1000 ticks,
        // then after 1900 ticks a stretch could have at most 100, so ticks lands exactly on 2000
        // and the remainder test below holds.
        const int ran =
            session.tickStretch(int(std::min<std::uint64_t>(room, std::uint64_t(stretchTicks_))),
                                target, check_ ? &*check_ : nullptr);
        // No tick was made, so neither the steps nor the ticks moved on; without this the loop
        // could turn for ever.
        if (ran == 0)
            break;
        ticks += std::uint64_t(ran);
        if (ticks % kTicksBetweenQuestions == 0) {
            refused = libraryComplaint(session);
            showProgress(session.steps(), target, err);
        }
    }
    // The loop may have ended between two questions, so a complaint from the last ticks is picked
    // up here, before the session ends.
    if (refused.isEmpty())
        refused = libraryComplaint(session);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started_;
    figures_.steps = session.steps();
    figures_.seconds = took.count();
    figures_.gameSeconds = std::chrono::duration<double>(session.gameTime()).count();
    // Gives the check the final step count, also after a loop that made no tick. A difference
    // already found is left as it is.
    if (check_ && !check_->difference()) {
        check_->stepsCompleted(session.steps());
        noteDifference();
    }
    // Pictures asked for beyond the step reached are not written: after a stop at step 400, one
    // for step 900 stays pending.
    savePicturesUpTo(session.steps());
    const bool stopped = session.gameStopped();
    const QString stopReason = QString::fromStdString(session.stopReason());
    if (recorder.recording() || recorder.armed()) {
        if (const Expected<void, QString> kept = recorder.stop(session.steps()); !kept)
            writeError_ = kept.error();
    }
    session.end();
    session.removeListener(*this);

    // The status only rises from here on: 1 for a difference, a signal, a stopped game or a
    // complaint, and 2 for a failed write, which std::max puts above the others.
    int status = kAllMatched;
    if (check_ && check_->difference()) {
        const PictureDifference &d = *check_->difference();
        print(out, QStringLiteral("difference at step %1: recorded picture %2, played %3")
                       .arg(d.step)
                       .arg(checksumText(d.recorded), checksumText(d.played)));
        if (options_.checkPictures)
            print(out, QStringLiteral("the panel before step %1 is %2-agreed.png, the panel the "
                                      "playback showed %2-played.png")
                           .arg(d.step)
                           .arg(QString::fromStdString(*options_.checkPictures)));
        status = kDiffered;
    }
    if (interrupted) {
        print(err, QStringLiteral("glowtile-simulator: stopped by a signal after %1 steps")
                       .arg(figures_.steps));
        status = kDiffered;
    }
    // The library's text may report the same stop in its "stopped: " line, so the complaint is
    // printed only when the session itself did not stop.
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
    if (!writeError_.isEmpty()) {
        print(err, QStringLiteral("glowtile-simulator: ") + writeError_);
        status = std::max(status, kBadUsage);
    }
    // Keeps the divisions below from dividing by zero. For example, 120000 steps and 2000 s of
    // game time played in 2.5 s give 48000 steps/s and 800.0x real time.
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
    if (loaded && loaded->otherGame)
        summary += QStringLiteral("; the game's SHA-256 is not the recorded one");
    print(out, summary);
    return status;
}

void HeadlessReplay::showProgress(std::uint64_t steps, std::uint64_t target, std::FILE *err) {
    // Quiet for a short run; then about once a second, so that a long one is seen to go on.
    const auto now = std::chrono::steady_clock::now();
    // run calls this only after a full round of ticks between questions, so with a slow game the
    // lines can come further apart than a second.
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
    // Shows the line at once, even where err is a file or a pipe that would otherwise hold it back
    // in a buffer.
    std::fflush(err);
}

void HeadlessReplay::pictureFetched(std::uint64_t step, const Picture &picture) {
    // Pictures asked for at earlier steps show the panel as it stood before this one.
    savePicturesUpTo(step - 1);
    // Only the first difference counts; once it is noted, later pictures are not even checksummed.
    if (check_ && !differenceNoted_) {
        check_->picture(step, pictureChecksum(picture));
        if (check_->difference()) {
            differenceNoted_ = true;
            if (options_.checkPictures) {
                savePng(shown_, *options_.checkPictures + "-agreed.png");
                // A difference without a played checksum means that a recorded picture never came,
                // so the panel the playback showed is still the old one. Otherwise it is the
                // picture just fetched.
                savePng(check_->difference()->played ? picture : shown_,
                        *options_.checkPictures + "-played.png");
            }
        }
    }
    // Must come after the check: until here shown_ is the last panel before this picture, the one
    // saved as agreed.
    shown_ = picture;
    ++figures_.pictures;
}

void HeadlessReplay::tickCounted(std::uint64_t steps) {
    // The step is complete, so a picture asked for at this very step includes what the step drew.
    // With requests for 5 and 8 and a new picture at step 8, the panel for 5 is saved before
    // shown_ changes and the one for 8 here.
    savePicturesUpTo(steps);
    if (check_ && !differenceNoted_) {
        check_->stepsCompleted(steps);
        noteDifference();
    }
}

// A recorded picture that never came: the panel stayed as it was.
void HeadlessReplay::noteDifference() {
    // Callers make sure that check_ holds a value. The flag keeps a second call from overwriting
    // the two files with a later panel.
    if (differenceNoted_ || !check_->difference())
        return;
    differenceNoted_ = true;
    if (options_.checkPictures) {
        // Nothing new was shown, so the agreed and the played panel are the same picture. Both
        // files are written all the same, as the message in run names both.
        savePng(shown_, *options_.checkPictures + "-agreed.png");
        savePng(shown_, *options_.checkPictures + "-played.png");
    }
}

void HeadlessReplay::savePicturesUpTo(std::uint64_t step) {
    // The index moves on even when a save fails, so each picture is tried once and a failed one
    // does not hold up those after it.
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
    // Drawn at the same zoom as the GIF. The write is tried only if the encoding succeeded, so a
    // failed encoding leaves the named file unwritten.
    if (!renderPanel(ledColours(picture), options_.zoom).save(&buffer, "PNG"))
        problem = QStringLiteral("the picture %1 cannot be made into a PNG file").arg(name);
    else if (Expected<void, QString> written = writeNamedOutput(name, kPngOutput, png, inputs_);
             !written)
        problem = written.error();
    if (problem.isEmpty())
        return true;
    // A failed picture does not stop the playback; run prints the message at its end. Among the
    // pictures the first failure is kept, since later ones often have the same cause, such as a
    // full disk.
    if (writeError_.isEmpty())
        writeError_ = problem;
    return false;
}
