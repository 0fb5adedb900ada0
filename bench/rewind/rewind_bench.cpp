// SPDX-License-Identifier: MIT
// What going back in time costs with the stand-in library, in-process: each bundled game is
// played for a while of game time with made-up presses, then the release of a rewind (one
// second back, and all the way back the pictures reach) and a step back are timed, and what
// the kept pictures take in memory is printed. Then fast forward "as fast as it goes" runs the
// demo game on the real event loop and timer for a few seconds against the clock.
// With the 32-bit build's folder the going back is timed through the library host as well,
// and once more with a follower in a second host (going back then starts from it; the longest
// wait for a follower to stand where it should, from Init after a hand-over, is printed too).
// Usage: rewind_bench GAMES_FOLDER LIBRARY.so [GAME_SECONDS, default 600 [WIN32_BIN_FOLDER]]
#include "bench/support/hosted_bench_library.h"
#include "frontend/rewind/fast_forward.h"
#include "frontend/rewind/follower.h"
#include "frontend/rewind/rewind_control.h"
#include "frontend/session/library_switch.h"
#include "frontend/session/platform_step_timer.h"
#include "frontend/session/run_session.h"
#include "frontend/simlink/library_binding.h"
#include "tests/support/fake_step_timer.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Played {
    // Timers that run only when told: the play is made of ticks one after the other.
    FakeStepTimer timer;
    FakeStepTimer showTimer;
    LibrarySwitch libraries;
    RunSession session;
    RewindControl rewind;
    std::unique_ptr<Follower> follower;
    std::string inexact;
    double catchUpMs = 0;
    Played(SimLibrary &sim, const std::string &game, SimLibrary *second = nullptr)
        : libraries(sim), session(libraries, timer), rewind(session, showTimer) {
        session.addListener(rewind);
        rewind.setInexactHandler([this](const std::string &why) { inexact = why; });
        if (second) {
            follower = std::make_unique<Follower>(session, *second);
            follower->setDistance(rewind.pictures().kept());
            session.addListener(*follower);
            rewind.setFollower(follower.get(), &libraries);
        }
        session.initGame(game);
    }
    ~Played() {
        session.end();
        if (follower)
            session.removeListener(*follower);
    }
    // A player plays on long enough for the follower to stand where it should: the play here
    // runs faster than the follower follows. The longest wait is kept.
    void letFollowerCatchUp() {
        if (!follower)
            return;
        const Clock::time_point start = Clock::now();
        follower->waitUntilIdle();
        catchUpMs = std::max(catchUpMs, msSince(start));
    }

    // A player who presses or lets go of something about four times a second of game time.
    void play(double seconds) {
        std::mt19937 random(26);
        std::chrono::milliseconds nextPress{0};
        const auto end = session.gameTime() + std::chrono::duration<double>(seconds);
        while (session.gameTime() < end) {
            timer.fire();
            if (session.gameTime() < nextPress)
                continue;
            nextPress = session.gameTime() + std::chrono::milliseconds(random() % 500);
            const DeviceInput input{static_cast<std::uint8_t>(random() % kDeviceInputCount)};
            session.setInput(InputSource::Keyboard, input, !session.held(input));
        }
    }
    // Rewinds this many kept ticks back (all: as far as they go) and lets go; the release's ms.
    double rewindBy(std::size_t ticks) {
        letFollowerCatchUp();
        rewind.startRewind();
        for (std::size_t i = 0; i < ticks; ++i)
            showTimer.fire();
        const Clock::time_point start = Clock::now();
        rewind.endRewind();
        return msSince(start);
    }
};

// Ticks of the last second of game time kept.
std::size_t ticksInLastSecond(const PictureHistory &pictures) {
    std::size_t n = 0;
    const auto last = pictures.at(pictures.size() - 1).gameTime;
    while (n + 1 < pictures.size() &&
           last - pictures.at(pictures.size() - 2 - n).gameTime <= std::chrono::seconds(1))
        ++n;
    return n;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: rewind_bench GAMES_FOLDER LIBRARY.so [GAME_SECONDS "
                             "[WIN32_BIN_FOLDER]]\n");
        return 2;
    }
    const QDir games(QString::fromLocal8Bit(argv[1]));
    const double seconds = argc > 3 ? std::atof(argv[3]) : 600.0;
    const LibraryBinding local = bindSimLibraryFile(argv[2]);
    if (!local) {
        std::fprintf(stderr, "%s\n", local.error().c_str());
        return 1;
    }
    SimLibrary &sim = *local->library;

    const std::shared_ptr<SimLibrary> hosted = argc > 4 ? hostedBenchLibrary(argv[4]) : nullptr;
    const std::shared_ptr<SimLibrary> second = hosted ? hostedBenchLibrary(argv[4]) : nullptr;
    int status = 0;
    struct Run {
        SimLibrary *live;
        SimLibrary *follower;
        const char *what;
    };
    for (const Run &run :
         {Run{&sim, nullptr, "in-process"}, Run{hosted.get(), nullptr, "through the library host"},
          Run{second ? hosted.get() : nullptr, second.get(),
              "through the library host, with a follower in a second host"}}) {
        if (!run.live)
            continue;
        std::printf("After %.0f s of play, %s: the release of a rewind 1 s back and all the way "
                    "back, a step back (ms), the pictures kept, the longest wait for the "
                    "follower (ms)\n",
                    seconds, run.what);
        std::printf("  %-8s %10s %12s %10s %10s %8s %9s %8s %10s\n", "game", "steps", "rewind 1 s",
                    "rewind all", "step back", "kept s", "pictures", "MB", "catch-up");
        for (const QString &name : games.entryList({QStringLiteral("*.gtbin")}, QDir::Files)) {
            Played played(*run.live, games.filePath(name).toLocal8Bit().toStdString(),
                          run.follower);
            played.play(seconds);
            const std::uint64_t steps = played.session.steps();
            const PictureHistory &pictures = played.rewind.pictures();
            const double keptSeconds =
                std::chrono::duration<double>(pictures.at(pictures.size() - 1).gameTime -
                                              pictures.at(0).gameTime)
                    .count();
            const std::size_t kept = pictures.size();
            const double megabytes = double(pictures.bytes()) / (1024.0 * 1024.0);
            const double stepBack = [&] {
                played.letFollowerCatchUp();
                const Clock::time_point start = Clock::now();
                played.rewind.stepBack();
                return msSince(start);
            }();
            const double oneSecond = played.rewindBy(ticksInLastSecond(pictures));
            played.play(2);
            const double all = played.rewindBy(pictures.size());
            std::printf("  %-8s %10llu %12.1f %10.1f %10.1f %8.1f %9zu %8.2f %10.0f%s\n",
                        name.chopped(6).toLocal8Bit().constData(),
                        static_cast<unsigned long long>(steps), oneSecond, all, stepBack,
                        keptSeconds, kept, megabytes, played.catchUpMs,
                        played.inexact.empty() ? "" : "  not exact!");
            if (played.follower && played.rewind.handOvers() != 3)
                std::printf("    (went back from the follower %d times of 3)\n",
                            played.rewind.handOvers());
            if (!played.inexact.empty())
                status = 1;
        }
    }

    // Fast forward on the event loop, as the window runs it, without the window's painting.
    const QString demo = games.filePath(QStringLiteral("demo.gtbin"));
    std::unique_ptr<StepTimer> timer = makePlatformStepTimer();
    RunSession session(sim, *timer);
    session.initGame(demo.toLocal8Bit().toStdString());
    FastForward fast(session);
    fast.setSpeed(0);
    fast.setChecked(true);
    const auto gameStart = session.gameTime();
    const Clock::time_point start = Clock::now();
    QTimer::singleShot(3000, &app, &QCoreApplication::quit);
    app.exec();
    const double wall = msSince(start) / 1000.0;
    const double game = std::chrono::duration<double>(session.gameTime() - gameStart).count();
    session.end();
    std::printf("Fast forward as fast as it goes, demo, in-process on the event loop: %.1f s of "
                "game in %.2f s, %.0fx real time (%llu steps)\n",
                game, wall, game / wall, static_cast<unsigned long long>(session.steps()));
    return status;
}
