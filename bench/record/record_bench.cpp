// SPDX-License-Identifier: MIT
// Measures the GIF recorder under a game that shows a new picture on every step at full speed:
// 30 pictures per tick, the game clock 10 ms further each tick. Prints the cost per tick and per
// picture, the share of a core at 100 ticks a second, the throughput that recording keeps, the
// file's growth, and the memory over a ten-minute recording.
//
//   bench_record [costs|memory|all]
#include "frontend/record/capture_file.h"
#include "frontend/record/gif_recorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

using std::chrono::milliseconds;

namespace {

constexpr int kStepsPerTick = 30;
constexpr int kTickMs = 10;

// The clock chosen decides what is counted: the calling thread's CPU time, the whole process's CPU
// time, or, for wallSeconds, elapsed time. Only differences between two readings of the same clock
// mean anything.
double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double wallSeconds() {
    return cpuSeconds(CLOCK_MONOTONIC);
}

// The highest resident size the process has reached, in kB on Linux. It never falls, so memory()
// has to read it before and after the recording to see the growth.
long maxRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The second number in statm is the resident size in pages; with 4096-byte pages, 2500 pages give
// 10000 kB. If the file can't be read, the result is 0.
long currentRssKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Game-like pictures. Every step's picture differs from the one before; the screen (and so the
// recording) keeps only a tick's last one.
enum class Stream { Ball, Scroll, Noise };

const char *streamName(Stream s) {
    switch (s) {
    case Stream::Ball:
        return "ball game (a ball, a paddle, a step counter)";
    case Stream::Scroll:
        return "scrolling pattern (the whole panel moves each tick)";
    case Stream::Noise:
        return "noise (every LED random each tick, worst case)";
    }
    return "";
}

class PictureMaker {
  public:
    explicit PictureMaker(Stream stream) : stream_(stream) {}

    // Ball and Scroll rewrite the whole picture on each call. Noise changes just the first LED
    // after step 0, so the caller must pass the same Picture through all the steps of a tick,
    // beginning with step 0.
    void make(long long tick, int step, Picture &p) {
        switch (stream_) {
        case Stream::Ball: {
            p.fill(0);
            // The ball bounces over one row fewer than the panel has, which keeps it off the
            // paddle's bottom row. Its row moves at two thirds of the column's speed: ticks 0 to 5
            // give 0, 0, 1, 2, 2, 3 before any bounce.
            const int x = bounce(tick, kPanelColumns), y = bounce(tick * 2 / 3, kPanelRows - 1);
            p[std::size_t(y * kPanelColumns + x)] = 15;
            for (int dx = -2; dx <= 2; ++dx) {
                // At the panel's edge the clamp folds the outer LEDs onto the last column, so the
                // paddle shrinks from five LEDs to three there instead of spilling into another
                // row.
                const int px = std::clamp(x + dx, 0, kPanelColumns - 1);
                p[std::size_t((kPanelRows - 1) * kPanelColumns + px)] = 9;
            }
            // The step counter runs along the top row, and its value stays within 1 to 15, so it
            // is never dark. It is drawn last and covers the ball if both land on the same LED.
            p[std::size_t(step % kPanelColumns)] = std::uint8_t(1 + (tick + step) % 15);
            break;
        }
        case Stream::Scroll:
            for (int i = 0; i < kLedCount; ++i) {
                // Adding the tick to the column slides the pattern one column to the left each
                // tick. On tick 1, column 4 of row 0 has c = 5 and r = 0; 5 / 3 is odd, so the LED
                // gets 5.
                const long long c = i % kPanelColumns + tick, r = i / kPanelColumns;
                p[std::size_t(i)] = std::uint8_t((c / 3 + r / 4) % 2 ? (c + r) % 16 : 0);
            }
            // The rest of the pattern depends on the tick alone, so this LED is what makes each
            // step's picture differ from the last.
            p[0] = std::uint8_t(step % 16);
            break;
        case Stream::Noise:
            if (step == 0)
                for (auto &v : p)
                    v = std::uint8_t(random_() % 16);
            p[0] = std::uint8_t(step % 16);
            break;
        }
    }

  private:
    // A triangle wave from 0 to size - 1 and back, without repeating either end. For size 5 the
    // period is 8, so t = 6 gives 8 - 6 = 2. The size must be at least 2, or the period is zero
    // and the remainder divides by it; t must not be negative.
    static int bounce(long long t, int size) {
        const long long period = 2 * (size - 1);
        const long long k = t % period;
        return int(k < size ? k : period - k);
    }
    Stream stream_;
    // The fixed seed gives every PictureMaker the same noise, so a run without the recorder and a
    // run with it make the same pictures and their costs can be subtracted.
    std::minstd_rand random_{42};
};

struct Run {
    double threadCpu = 0;    // the calling (GUI) thread
    double processCpu = 0;   // with the encoder thread
    double withinTickNs = 0; // a picture that does not end a tick, wall time per call
    double fileBytes = 0;
};

// NoRecorder only makes the pictures and serves as the baseline, Idle also hands them to a
// recorder that was never started, and Recording writes a file.
enum class Mode { NoRecorder, Idle, Recording };

// The runs reuse their file names in the bench's own folder.
NewFile freshFile(const QString &path) {
    QFile::remove(path);
    Expected<NewFile, std::error_code> file = NewFile::create(systemPath(path));
    if (!file) {
        std::fprintf(stderr, "cannot create %s: %s\n", qPrintable(path),
                     file.error().message().c_str());
        std::exit(1);
    }
    return std::move(*file);
}

// Plays the ticks as fast as they can be made and returns the raw costs, with the making of the
// pictures still included; costs() subtracts the baseline. Starting the recorder happens before
// the clocks are read and is not counted.
Run run(Stream stream, int scale, long long ticks, const QString &path, Mode mode) {
    GifRecorder recorder(scale);
    PictureMaker maker(stream);
    Picture p{};
    if (mode == Mode::Recording) {
        if (const auto started = recorder.start(freshFile(path), milliseconds(0)); !started) {
            std::fprintf(stderr, "cannot record: %s\n", qPrintable(started.error()));
            std::exit(1);
        }
    }
    Run r;
    double within = 0;
    const double thread0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double process0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    for (long long tick = 0; tick < ticks; ++tick) {
        const milliseconds now(tick * kTickMs);
        for (int step = 0; step < kStepsPerTick; ++step) {
            maker.make(tick, step, p);
            if (mode == Mode::NoRecorder)
                continue;
            // The first picture of a tick is the call that moves the game clock on, so it is left
            // out of the per-picture time. The other 29 calls of the tick share its time stamp.
            if (step == 0) {
                recorder.showPicture(p, now);
                continue;
            }
            const double t0 = wallSeconds();
            recorder.showPicture(p, now);
            within += wallSeconds() - t0;
        }
    }
    // Stopping comes before the final clock readings, so its cost belongs to the run, and before
    // the file size is read. The end time gives the last tick its full length: with 3000 ticks the
    // last picture is at 29990 ms and the stop at 30000 ms.
    if (mode == Mode::Recording)
        static_cast<void>(recorder.stop(milliseconds(ticks * kTickMs)));
    r.threadCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0;
    r.processCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
    // Divides by the timed calls alone, 29 per tick, which makes 87000 for 3000 ticks. Without a
    // recorder nothing was timed and the result is 0.
    r.withinTickNs = within / double(ticks * (kStepsPerTick - 1)) * 1e9;
    if (mode == Mode::Recording)
        r.fileBytes = double(QFileInfo(path).size());
    return r;
}

void costs(const QString &folder) {
    std::printf("Recorder cost, %d pictures per tick, game clock +%d ms per tick (100 ticks/s).\n",
                kStepsPerTick, kTickMs);
    std::printf("Costs are the recorder's own: a run that only makes the pictures is taken off.\n"
                "Throughput kept: a tick's countdown starts when the tick ends, so recording\n"
                "keeps at least 10 ms / (10 ms + GUI thread cost per tick) of the steps.\n"
                "Core share: GUI thread and encoder thread together, per second of game.\n\n");
    const QString path = QDir(folder).filePath(QStringLiteral("bench.gif"));
    const long long ticks = 3000; // 30 s of game time
    const double gameSeconds = double(ticks * kTickMs) / 1000.0;
    for (Stream stream : {Stream::Ball, Stream::Scroll, Stream::Noise}) {
        // The baseline is taken anew for each stream because the pictures differ in what they cost
        // to make. One baseline serves all scales, since the recorder is never called in it.
        const Run base = run(stream, 1, ticks, path, Mode::NoRecorder);
        std::printf("%s\n", streamName(stream));
        if (stream == Stream::Ball) {
            const Run idle = run(stream, 1, ticks, path, Mode::Idle);
            std::printf("  attached, not recording: %.0f ns per picture, %.2f us per tick, "
                        "%.3f%% of a core\n",
                        idle.withinTickNs, (idle.threadCpu - base.threadCpu) / double(ticks) * 1e6,
                        (idle.processCpu - base.processCpu) / gameSeconds * 100);
        }
        std::printf("  scale  GUI thread per tick  per picture in a tick  core share  "
                    "throughput kept  file per minute\n");
        for (int scale : {1, 2, 3}) {
            const Run r = run(stream, scale, ticks, path, Mode::Recording);
            // If the GUI thread used 0.36 s against 0.06 s in the baseline, 3000 ticks give 100 us
            // per tick, and the throughput kept is 10000 / 10100 = 0.9901.
            const double tickUs = (r.threadCpu - base.threadCpu) / double(ticks) * 1e6;
            std::printf("  %dx %s  %14.1f us %18.0f ns %10.2f%% %15.4f %13.1f MB\n", scale,
                        scale == GifRecorder::kDefaultScale ? "*" : " ", tickUs, r.withinTickNs,
                        (r.processCpu - base.processCpu) / gameSeconds * 100,
                        10000.0 / (10000.0 + tickUs), r.fileBytes / gameSeconds * 60 / 1e6);
        }
        std::printf("\n");
    }
    QFile::remove(path);
}

void memory(const QString &folder) {
    const QString path = QDir(folder).filePath(QStringLiteral("ten-minutes.gif"));
    // Warm up: the LED stamps and the library's first allocations are made once per recorder.
    run(Stream::Ball, GifRecorder::kDefaultScale, 200, path, Mode::Recording);
    GifRecorder recorder;
    PictureMaker maker(Stream::Ball);
    Picture p{};
    // Both readings follow the warm-up, so the growth printed at the end leaves out memory the
    // process had already taken by then.
    const long peak0 = maxRssKb();
    const long rss0 = currentRssKb();
    static_cast<void>(recorder.start(freshFile(path), milliseconds(0)));
    // Ten minutes at 10 ms per tick make 60000 ticks, or 1.8 million pictures.
    const long long ticks = 10LL * 60 * 1000 / kTickMs;
    std::printf("Ten-minute recording at %dx (%lld ticks, %lld pictures), %s\n",
                GifRecorder::kDefaultScale, ticks, ticks * kStepsPerTick, streamName(Stream::Ball));
    std::printf("  resident memory at start: %ld kB\n", rss0);
    const double cpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    for (long long tick = 0; tick < ticks; ++tick) {
        for (int step = 0; step < kStepsPerTick; ++step) {
            maker.make(tick, step, p);
            recorder.showPicture(p, milliseconds(tick * kTickMs));
        }
        // Reports after every 12000 ticks, that is at 2, 4, 6, 8 and 10 minutes of game time. The
        // last report comes before the recorder is stopped, so the final file size is printed
        // separately below.
        if ((tick + 1) % (ticks / 5) == 0)
            std::printf("  after %2lld min: resident %ld kB, file %.1f MB\n",
                        (tick + 1) * kTickMs / 60000, currentRssKb(),
                        double(QFileInfo(path).size()) / 1e6);
    }
    static_cast<void>(recorder.stop(milliseconds(ticks * kTickMs)));
    const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    std::printf("  peak resident growth: %ld kB (peak %ld kB before, %ld kB after)\n",
                maxRssKb() - peak0, peak0, maxRssKb());
    // The 600 is the ten minutes in seconds and must change along with the tick count. A CPU time
    // of 12 s would print as 2 % of a core.
    std::printf("  file %.1f MB; CPU %.2f s for 600 s of game (%.2f%% of a core, with making "
                "the pictures)\n",
                double(QFileInfo(path).size()) / 1e6, cpu, cpu / 600 * 100);
    QFile::remove(path);
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    const std::string what = argc > 1 ? argv[1] : "all";
    // The folder is deleted with its contents when main returns, so both measurements must finish
    // while this object lives.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    if (what == "costs" || what == "all")
        costs(folder.path());
    if (what == "memory" || what == "all")
        memory(folder.path());
    return 0;
}
