// SPDX-License-Identifier: MIT
// Measures the front end with its real event loop and prints figures: start-up time to the
// first painted window, idle load, how closely ticks keep the asked pace, step throughput and
// the CPU cost of a game that shows a new picture on every step, without and with a GIF
// recording made through the window's Record command.
//
//   bench_frontend [startup|idle|timing|throughput|load|recording|all]
//
// Uses the platform Qt picks (run under Xvfb with DISPLAY set for X11 figures, or with
// QT_QPA_PLATFORM=offscreen).
#include "app/program.h"
#include "frontend/simlink/library_binding.h"
#include "simapi/sim_functions.h"
#include "tests/support/fakes.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// User plus system time of the whole process, all its threads included but no child processes. The
// value is a running total, so callers take the difference of two readings.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CLOCK_MONOTONIC is the same clock in every process of the machine, so benchStartup can subtract
// its own reading from one that startupChild printed.
long long monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Takes its own copy, so sorting leaves the caller's samples in time order. The index is p times
// the size, cut down to the last element: of 4 samples, 0.5 gives index 2, and of 80, 0.99 gives
// index 79, the largest.
double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

// A scripted library for the loop figures: each Step returns `delay`, each GetPicture says
// whether a new picture came. It records when each tick starts and ends.
struct ScriptedLibrary {
    // Zero lets the step loop go on within the same tick; any other value is the pause, in
    // milliseconds, and makes that step the tick's last.
    std::uint16_t delay = 20;
    bool newPictures = false;
    // A small moving picture (a ball and a row of step counter LEDs) rather than every LED
    // changing on every step.
    bool ballPictures = false;
    long long steps = 0;
    std::uint8_t frame = 0;
    Clock::time_point lastPictureCall{};
    // Set by a tick's first step and cleared by its last picture fetch, so a tick of 30 steps adds
    // one gap and not 30.
    bool inTick = false;
    std::vector<double> gapsMs; // end of one tick to the start of the next
    // The zero time point means that no tick has ended yet, which keeps the first tick from
    // recording a gap.
    Clock::time_point tickEnd{};
};
// Global because the library functions are plain function pointers without a context argument. A
// benchmark assigns a new value before it makes its window, since the game starts inside the
// Window constructor.
ScriptedLibrary script;

uint32_t GLOWTILE_CALL sInit(const char *) {
    return 1;
}
int32_t GLOWTILE_CALL sExit(uint32_t) {
    return 0;
}
uint16_t GLOWTILE_CALL sStep(uint32_t) {
    const auto now = Clock::now();
    if (!script.inTick) {
        if (script.tickEnd != Clock::time_point{})
            script.gapsMs.push_back(
                std::chrono::duration<double, std::milli>(now - script.tickEnd).count());
        script.inTick = true;
    }
    // Counted before the picture is fetched, so sGetPicture sees this step included and the 30th
    // step, not the 31st, ends a tick without a pause.
    ++script.steps;
    return script.delay;
}
// Returns 0 with the buffer untouched when there is nothing new, and 1 after filling all kLedCount
// entries.
uint16_t GLOWTILE_CALL sGetPicture(uint32_t, uint8_t *picture) {
    // The step that asked for a pause, or the 30th, is the tick's last: its picture fetch ends
    // the tick.
    if (script.delay != 0 || script.steps % 30 == 0) {
        script.inTick = false;
        // Taken before the picture is drawn, so the drawing below and whatever the front end still
        // does in this tick count towards the gap.
        script.tickEnd = Clock::now();
    }
    if (!script.newPictures)
        return 0;
    // Wraps from 255 to 0 without a jump in the pattern, because the low four bits used below go
    // from 15 to 0 at that point too.
    ++script.frame;
    if (script.ballPictures) {
        std::memset(picture, 0, kLedCount);
        // Whole division, so the ball and counter move on once in 30 steps: steps 30 to 59 all
        // give 1, which puts the ball at LED 27.
        const long long at = script.steps / 30;
        picture[(at * 27) % kLedCount] = 15;
        // The lowest bit sits on the last LED. For 5 the last and the third from last LED get 15
        // and the other six get 2. Written after the ball, so the counter wins where the two meet.
        for (int bit = 0; bit < 8; ++bit)
            picture[kLedCount - 1 - bit] = std::uint8_t((at >> bit) & 1 ? 15 : 2);
        return 1;
    }
    // Each LED is one level above its value in the previous picture, with 15 going to 0, so no LED
    // ever stays the same.
    for (int i = 0; i < kLedCount; ++i)
        picture[i] = std::uint8_t((i + script.frame) & 15);
    return 1;
}
int32_t GLOWTILE_CALL sSetKeys(uint32_t, uint8_t) {
    return 0;
}
int32_t GLOWTILE_CALL sSetSnes(uint32_t, uint8_t, uint16_t) {
    return 0;
}
int32_t GLOWTILE_CALL sInfo(char *, int32_t) {
    return 0;
}
InProcessLibrary kScripted{{sInit, sExit, sStep, sGetPicture, sSetKeys, sSetSnes, sInfo}};

// Runs a nested event loop instead of sleeping, so the window's timers and repaints go on
// meanwhile. It may return a little late, which is why the callers divide by measured time and not
// by ms.
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The fakes are declared before the program that gets their addresses, so they are built first and
// destroyed last.
struct Window {
    FakeDeviceLink device;
    FakeOpenDialog dialog;
    FakeInfoBox info;
    Program run;
    explicit Window(SimLibrary &sim, FolderDialog *folderDialog = nullptr,
                    const CaptureFolder::Places *pictures = nullptr)
        : run(sim, {.deviceLink = &device,
                    .openDialog = &dialog,
                    .infoBox = &info,
                    .folderDialog = folderDialog,
                    .capturePlaces = pictures}) {
        // The scripted sInit ignores the name it is given and returns handle 1, which counts as a
        // loaded game.
        run.start("bench.gtbin");
    }
};

void benchTiming() {
    std::printf("timing: time from the end of one tick to the start of the next\n");
    for (std::uint16_t delay : {10, 20, 25, 50}) {
        script = ScriptedLibrary{};
        script.delay = delay;
        Window w(kScripted);
        // Two seconds, or 80 pauses if that is longer: 2000 ms for delays of 10, 20 and 25, and
        // 4000 ms for 50.
        runFor(std::max(2000, delay * 80));
        // Leaves out the first three gaps, when the window is still appearing. The min keeps the
        // start within the vector if fewer were recorded.
        std::vector<double> gaps(script.gapsMs.begin() +
                                     std::min<std::size_t>(3, script.gapsMs.size()),
                                 script.gapsMs.end());
        std::printf("  asked %2u ms: ticks %4zu  median %6.2f ms  p99 %6.2f ms  max %6.2f ms\n",
                    delay, gaps.size(), percentile(gaps, 0.5), percentile(gaps, 0.99),
                    gaps.empty() ? 0.0 : *std::max_element(gaps.begin(), gaps.end()));
    }
}

void benchThroughput() {
    script = ScriptedLibrary{};
    script.delay = 0;
    Window w(kScripted);
    // Lets the window appear before the step count and the clock are read, so start-up doesn't
    // lower the rate.
    runFor(300);
    const long long before = script.steps;
    const auto start = Clock::now();
    runFor(3000);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("throughput: a game that never waits: %.0f steps per second (limit 3000); time "
                "between ticks: median %.2f ms, p99 %.2f ms\n",
                double(script.steps - before) / seconds, percentile(script.gapsMs, 0.5),
                percentile(script.gapsMs, 0.99));
}

void benchLoad() {
    script = ScriptedLibrary{};
    script.delay = 0;
    script.newPictures = true;
    Window w(kScripted);
    runFor(300);
    const long long before = script.steps;
    const double cpuBefore = cpuSeconds();
    const auto start = Clock::now();
    runFor(5000);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("load: a new picture every step, %.0f steps per second: front end CPU %.1f%% of "
                "one core (includes the scripted library, which does next to nothing); time "
                "between ticks: median %.2f ms, p99 %.2f ms\n",
                double(script.steps - before) / seconds,
                100.0 * (cpuSeconds() - cpuBefore) / seconds, percentile(script.gapsMs, 0.5),
                percentile(script.gapsMs, 0.99));
}

struct LoadFigures {
    double stepsPerSecond;
    double cpuPercent;
};

// Works on differences, so it can be called repeatedly on one running window. 1.5 s of CPU time
// over 5 s gives 30%; work on several threads can exceed 100%.
LoadFigures measureLoad(int ms) {
    const long long before = script.steps;
    const double cpuBefore = cpuSeconds();
    const auto start = Clock::now();
    runFor(ms);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return {double(script.steps - before) / seconds, 100.0 * (cpuSeconds() - cpuBefore) / seconds};
}

void benchRecording(bool ball) {
    script = ScriptedLibrary{};
    script.delay = 0;
    script.newPictures = true;
    script.ballPictures = ball;
    // Declared before the window, so the folder is still there while the window is being
    // destroyed.
    QTemporaryDir folder;
    FakeFolderDialog folderDialog;
    folderDialog.answer = folder.path();
    // The recording goes to the benchmark's own folder, where it is measured.
    const CaptureFolder::Places pictures{folder.path(), folder.path(), nullptr};
    Window w(kScripted, &folderDialog, &pictures);
    runFor(300);
    // Both measurements use the same window and script, so the recording is the one thing that
    // differs between them.
    const LoadFigures plain = measureLoad(5000);
    QAction *record = w.run.window().menuAction("MenuGG");
    const auto recordStart = Clock::now();
    record->trigger();
    runFor(300);
    const LoadFigures recording = measureLoad(5000);
    // The same action that started the recording ends it. The time is read after this call
    // returns, so it covers the settling time, the measurement and the stop.
    record->trigger();
    const double recordedSeconds =
        std::chrono::duration<double>(Clock::now() - recordStart).count();
    // The folder is new for each call, so the first entry is the recording just made. With no file
    // at all the size is printed as -1.
    const QFileInfoList files =
        QDir(folder.path() + QStringLiteral("/GLOWtile Simulator")).entryInfoList(QDir::Files);
    std::printf("recording: a new picture every step (%s), without and with a GIF recording\n",
                ball ? "a moving ball and a counter" : "every LED changes, worst case");
    std::printf("  %-22s %12s %12s\n", "", "without", "recording");
    std::printf("  %-22s %12.0f %12.0f\n", "steps per second", plain.stepsPerSecond,
                recording.stepsPerSecond);
    std::printf("  %-22s %11.1f%% %11.1f%%\n", "front end CPU (core)", plain.cpuPercent,
                recording.cpuPercent);
    std::printf("  throughput kept while recording: %.3f (target at least 0.95); the GIF of "
                "%.1f s: %lld KiB\n",
                recording.stepsPerSecond / plain.stepsPerSecond, recordedSeconds,
                files.isEmpty() ? -1LL : (long long)(files.front().size() / 1024));
}

void benchIdle(SimLibrary &sim) {
    // No game loaded: the library gets handle 0 and answers with its idle delay.
    FakeDeviceLink device;
    FakeOpenDialog dialog;
    dialog.answers = {QString()};
    FakeInfoBox info;
    Program run(sim, {.deviceLink = &device, .openDialog = &dialog, .infoBox = &info});
    run.start("");
    runFor(500);
    const double cpuBefore = cpuSeconds();
    const auto start = Clock::now();
    runFor(5000);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("idle: no game, timer ticking: CPU %.2f%% of one core\n",
                100.0 * (cpuSeconds() - cpuBefore) / seconds);
}

// The child of the start-up figure: starts like the program and reports when the window
// has been painted for the first time.
int startupChild(int argc, char **argv, const char *game) {
    QApplication app(argc, argv);
    const LibraryBinding binding =
        bindSimLibrary(QCoreApplication::applicationDirPath().toStdString());
    if (!binding.ok()) {
        std::fprintf(stderr, "%s\n", binding.error().c_str());
        return 1;
    }
    FakeDeviceLink device;
    FakeOpenDialog dialog;
    FakeInfoBox info;
    Program run(*binding->library,
                {.deviceLink = &device, .openDialog = &dialog, .infoBox = &info});
    // The filter sees the event before the panel does, so the printed time is when the first paint
    // arrives, not when it is finished. Returning false lets the panel paint as usual.
    struct PaintWatch : QObject {
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::Paint && !reported) {
                reported = true;
                std::printf("%lld\n", monotonicNs());
                // Standard output is a pipe here and would be held back until exit; the flush lets
                // the parent's read return at once.
                std::fflush(stdout);
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            }
            return false;
        }
        bool reported = false;
    } watch;
    // Installed before the start, since the first paint can come while run.start is still working.
    run.window().panelWidget()->installEventFilter(&watch);
    run.start(game);
    // The first paint may already have come while start-up waited for the window to show.
    return watch.reported ? 0 : app.exec();
}

void benchStartup(const char *self, const char *game) {
    std::vector<double> times;
    for (int run = 0; run < 10; ++run) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return;
        // Read before the fork, so the figure includes creating the process and loading the
        // program.
        const long long start = monotonicNs();
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(pipeFds[1], 1);
            close(pipeFds[0]);
            execl(self, self, "startup-child", game, static_cast<char *>(nullptr));
            // Reached if execl fails. _exit skips the exit handlers and the output buffers copied
            // from the parent; the run then has no output and is left out.
            _exit(127);
        }
        // Without this the parent would hold a write end itself, and the read below would never
        // return for a child that ends without printing.
        close(pipeFds[1]);
        char buffer[64] = {};
        // One read is enough, as the child flushes a single short line. The last byte stays zero
        // to end the string for atoll.
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer - 1);
        close(pipeFds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (n > 0)
            times.push_back(double(std::atoll(buffer) - start) / 1e6);
    }
    std::printf("startup: process start to the first painted window: median %.0f ms, max %.0f "
                "ms over %zu runs\n",
                percentile(times, 0.5),
                times.empty() ? 0.0 : *std::max_element(times.begin(), times.end()), times.size());
}

} // namespace

int main(int argc, char **argv) {
    const std::string what = argc > 1 ? argv[1] : "all";
    const std::string dir = [&] {
        std::string self = argv[0];
        const auto slash = self.rfind('/');
        return slash == std::string::npos ? std::string(".") : self.substr(0, slash);
    }();
    const std::string game = dir + "/games/demo.gtbin";
    // Drops the program name, so the mode word takes its place in the child's arguments. It comes
    // first because the child makes its own QApplication.
    if (what == "startup-child")
        return startupChild(argc - 1, argv + 1, argc > 2 ? argv[2] : game.c_str());
    // Done before the QApplication below exists, so the forks happen in a process without a
    // running Qt application.
    if (what == "startup" || what == "all")
        benchStartup(argv[0], game.c_str());

    QApplication app(argc, argv);
    if (what == "idle" || what == "all") {
        // The idle figure needs the real library from the program's folder. If it can't be bound,
        // the reason is printed and the scripted benchmarks still run.
        const LibraryBinding binding = bindSimLibrary(dir);
        if (binding.ok())
            benchIdle(*binding->library);
        else
            std::fprintf(stderr, "%s\n", binding.error().c_str());
    }
    if (what == "timing" || what == "all")
        benchTiming();
    if (what == "throughput" || what == "all")
        benchThroughput();
    if (what == "load" || what == "all")
        benchLoad();
    if (what == "recording" || what == "all") {
        benchRecording(true);
        benchRecording(false);
    }
    return 0;
}
