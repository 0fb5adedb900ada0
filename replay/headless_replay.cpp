// SPDX-License-Identifier: MIT
// A headless playback.
#include "replay/headless_replay.h"

#include "record/gif_recorder.h"
#include "record/panel_raster.h"
#include "replay/manual_step_timer.h"
#include "replay/named_output.h"
#include "replay/picture_checksum.h"
#include "replay/replay_loading.h"
#include "replay/replay_playback.h"
#include "session/run_session.h"

#include <algorithm>
#include <chrono>

namespace {

QString checksumText(const std::optional<std::uint64_t> &checksum) {
    if (!checksum)
        return QStringLiteral("none");
    return QStringLiteral("%1").arg(*checksum, 16, 16, QLatin1Char('0'));
}

void print(std::FILE *to, const QString &line) {
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), to);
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
    const Expected<LoadedReplay, QString> loaded = loadReplay(
        QString::fromStdString(options_.replay.value_or("")), gamePathGiven, options_.force);
    if (!loaded)
        return fail(err, loaded.error());
    const Replay &replay = loaded->replay;
    const std::string &gamePath = loaded->gamePath;

    const std::uint64_t lastPicture = pending_.empty() ? 0 : pending_.back().step;
    if (options_.untilStep && lastPicture > *options_.untilStep)
        return fail(err, QStringLiteral("--picture-at %1 lies after --until-step %2")
                             .arg(lastPicture)
                             .arg(*options_.untilStep));
    const std::uint64_t target = options_.untilStep.value_or(std::max(replay.endStep, lastPicture));

    ManualStepTimer timer;
    RunSession session(library_, timer);
    ReplayPlayback playback(replay);
    playback.runTo(target);
    GifRecorder gif;
    if (options_.gif) {
        Expected<NewFile, QString> file = createNamedOutput(QString::fromStdString(*options_.gif));
        if (!file)
            return fail(err, file.error());
        if (const auto started = gif.start(std::move(*file), {}); !started)
            return fail(err, started.error());
        session.addOutput(gif);
    }
    if (options_.check)
        check_.emplace(replay);
    session.addListener(*this);
    session.playBack(&playback);

    const auto started = std::chrono::steady_clock::now();
    session.initGame(gamePath);
    while (session.steps() < target && !session.gameStopped() && !(check_ && check_->difference()))
        session.tick();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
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
    session.end();
    session.removeListener(*this);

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
    if (stopped) {
        print(err, QStringLiteral("glowtile-simulator: the game stopped after %1 steps: %2")
                       .arg(figures_.steps)
                       .arg(stopReason));
        status = kDiffered;
    }
    if (options_.gif && gif.lastFailure())
        writeError_ = *gif.lastFailure();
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
    print(out, summary);
    return status;
}

void HeadlessReplay::pictureFetched(std::uint64_t step, const Picture &picture) {
    // Pictures asked for at earlier steps show the panel as it stood before this one.
    savePicturesUpTo(step - 1);
    if (check_ && !differenceNoted_) {
        check_->picture(step, pictureChecksum(picture));
        if (check_->difference()) {
            differenceNoted_ = true;
            if (options_.checkPictures) {
                savePng(shown_, *options_.checkPictures + "-agreed.png");
                savePng(check_->difference()->played ? picture : shown_,
                        *options_.checkPictures + "-played.png");
            }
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
    if (options_.checkPictures) {
        savePng(shown_, *options_.checkPictures + "-agreed.png");
        savePng(shown_, *options_.checkPictures + "-played.png");
    }
}

void HeadlessReplay::savePicturesUpTo(std::uint64_t step) {
    while (nextPending_ < pending_.size() && pending_[nextPending_].step <= step)
        savePng(shown_, pending_[nextPending_++].path);
}

bool HeadlessReplay::savePng(const Picture &picture, const std::string &path) {
    const QString name = QString::fromStdString(path);
    if (renderPanel(ledColours(picture), 1).save(name, "PNG"))
        return true;
    if (writeError_.isEmpty())
        writeError_ = QStringLiteral("cannot write the picture %1").arg(name);
    return false;
}
