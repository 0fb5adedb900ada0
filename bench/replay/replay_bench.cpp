// SPDX-License-Identifier: MIT
// How much faster than real time a headless playback runs: each bundled game is played for a
// while with made-up key presses and recorded, then played back headless, every picture checked
// and unchecked, in-process and through the library host; then an hour of pong with a pad
// change every two steps. Real time is the game's own clock.
// Usage: replay_bench GAMES_FOLDER LIBRARY.so [WIN32_BIN_FOLDER [GAME_SECONDS, default 120]]
#include "bench/support/hosted_bench_library.h"
#include "frontend/replay/headless_replay.h"
#include "frontend/replay/input_recorder.h"
#include "frontend/replay/manual_step_timer.h"
#include "frontend/replay/named_output.h"
#include "frontend/session/run_session.h"
#include "frontend/simlink/library_binding.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>

namespace {

// Records a game played for `seconds` of game time, the player's move made after every tick.
void recordPlayed(SimLibrary &sim, const QString &game, const QString &file, double seconds,
                  const std::function<void(RunSession &)> &afterTick) {
    ManualStepTimer timer;
    RunSession session(sim, timer);
    InputRecorder recorder;
    session.addListener(recorder);
    Expected<NewFile, QString> output = createNamedOutput(file, kRecordingOutput);
    if (!output)
        qFatal("%s", qPrintable(output.error()));
    recorder.arm(std::move(*output));
    session.initGame(game.toLocal8Bit().toStdString());
    while (session.gameTime() < std::chrono::duration<double>(seconds)) {
        session.tick();
        afterTick(session);
    }
    session.end();
    session.removeListener(recorder);
}

// A player who presses or lets go of something about four times a second of game time.
void record(SimLibrary &sim, const QString &game, const QString &file, double seconds) {
    std::mt19937 random(20);
    std::chrono::milliseconds nextPress{0};
    recordPlayed(sim, game, file, seconds, [&](RunSession &session) {
        if (session.gameTime() < nextPress)
            return;
        nextPress = session.gameTime() + std::chrono::milliseconds(random() % 500);
        const DeviceInput input{static_cast<std::uint8_t>(random() % kDeviceInputCount)};
        session.setInput(random() % 2 ? InputSource::Keyboard : InputSource::FirstGamePad, input,
                         !session.held(input));
    });
}

// A player who changes a pad button every two steps, as long as the game runs for `seconds`.
void recordBusyPad(SimLibrary &sim, const QString &game, const QString &file, double seconds) {
    std::uint64_t changedAt = 0;
    int button = 0;
    recordPlayed(sim, game, file, seconds, [&](RunSession &session) {
        if (session.steps() < changedAt + 2)
            return;
        changedAt = session.steps();
        button = (button + 1) % kPadButtonCount;
        session.setPadButton(InputSource::FirstGamePad, 0, button,
                             !session.held(padInput(0, button)));
    });
}

// Checked, a playback goes tick by tick; unchecked, as many ticks at once as stretchTicks.
HeadlessReplay::Figures playBack(SimLibrary &sim, const QString &file, int &status,
                                 bool check = true, int stretchTicks = kMaxTicksPerStretch) {
    ReplayOptions options;
    options.replay = file.toLocal8Bit().toStdString();
    options.headless = true;
    options.check = check;
    HeadlessReplay replay(sim, options);
    replay.setStretchTicks(stretchTicks);
    std::FILE *quiet = std::fopen("/dev/null", "w");
    status = replay.run({}, quiet ? quiet : stdout, stderr);
    if (quiet)
        std::fclose(quiet);
    return replay.figures();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: replay_bench GAMES_FOLDER LIBRARY.so [WIN32_BIN_FOLDER "
                             "[GAME_SECONDS]]\n");
        return 2;
    }
    const QDir games(QString::fromLocal8Bit(argv[1]));
    const double seconds = argc > 4 ? std::atof(argv[4]) : 120.0;
    const LibraryBinding local = bindSimLibraryFile(argv[2]);
    if (!local) {
        std::fprintf(stderr, "%s\n", local.error().c_str());
        return 1;
    }
    const std::shared_ptr<SimLibrary> hosted = argc > 3 ? hostedBenchLibrary(argv[3]) : nullptr;

    QTemporaryDir folder;
    std::printf("Headless playback of %.0f s of play; x = times faster than real time\n"
                "  checked: every picture checked; unchecked (*): as many ticks per request as\n"
                "  allowed, the inputs due within carried along; x/tick: one tick per request\n",
                seconds);
    std::printf("  %-8s %9s %9s %12s %8s %12s %8s %14s %14s %14s\n", "game", "steps", "pictures",
                "in-process s", "x", "hosted s", "x", "in-process x*", "hosted x/tick",
                "hosted x*");
    int worst = 0;
    for (const QString &name : games.entryList({QStringLiteral("*.gtbin")}, QDir::Files)) {
        const QString game = games.filePath(name);
        const QString file = folder.filePath(name + QStringLiteral(".gtreplay"));
        record(*local->library, game, file, seconds);
        // The recording's game is looked for beside it.
        QFile::copy(game, folder.filePath(name));
        int status = 0;
        const HeadlessReplay::Figures in = playBack(*local->library, file, status);
        worst = std::max(worst, status);
        std::printf("  %-8s %9llu %9llu %12.3f %8.0f", name.chopped(6).toLocal8Bit().constData(),
                    static_cast<unsigned long long>(in.steps),
                    static_cast<unsigned long long>(in.pictures), in.seconds,
                    in.gameSeconds / in.seconds);
        if (hosted) {
            const HeadlessReplay::Figures out = playBack(*hosted, file, status);
            worst = std::max(worst, status);
            std::printf(" %12.3f %8.0f", out.seconds, out.gameSeconds / out.seconds);
        }
        const HeadlessReplay::Figures fast = playBack(*local->library, file, status, false);
        worst = std::max(worst, status);
        std::printf(" %14.0f", fast.gameSeconds / fast.seconds);
        if (hosted) {
            const HeadlessReplay::Figures before = playBack(*hosted, file, status, false, 1);
            worst = std::max(worst, status);
            const HeadlessReplay::Figures after = playBack(*hosted, file, status, false);
            worst = std::max(worst, status);
            std::printf(" %14.0f %14.0f", before.gameSeconds / before.seconds,
                        after.gameSeconds / after.seconds);
        }
        std::printf("\n");
    }
    // An hour of pong with a pad change every two steps: every input used to cost an exchange.
    const QString pong = games.filePath(QStringLiteral("pong.gtbin"));
    if (QFile::exists(pong) && seconds > 0) {
        const QString file = folder.filePath(QStringLiteral("pong-hour.gtreplay"));
        recordBusyPad(*local->library, pong, file, 3600);
        std::printf(
            "\nAn hour of pong, a pad change every 2 steps; s and x faster than real time\n");
        std::printf("  %-22s %10s %8s %10s %8s\n", "", "checked s", "x", "unchecked s", "x");
        const auto line = [&](const char *what, SimLibrary &sim) {
            int status = 0;
            const HeadlessReplay::Figures checked = playBack(sim, file, status);
            worst = std::max(worst, status);
            const HeadlessReplay::Figures unchecked = playBack(sim, file, status, false);
            worst = std::max(worst, status);
            std::printf("  %-22s %10.3f %8.0f %10.3f %8.0f\n", what, checked.seconds,
                        checked.gameSeconds / checked.seconds, unchecked.seconds,
                        unchecked.gameSeconds / unchecked.seconds);
        };
        line("in-process", *local->library);
        if (hosted)
            line("through the host", *hosted);
    }
    if (worst != 0)
        std::printf("  a playback differed from its recording (status %d)\n", worst);
    return worst;
}
