// SPDX-License-Identifier: MIT
// The makers' kind of library (a 32-bit DLL, through the host and Wine) beside an in-process
// one, as the user meets them: start to the window on screen and to the game's first picture,
// with Wine's server not running, with a new Wine prefix and warm; and, with a library that
// spends 30 ms on every tick, a key press to its indicator repainted and to SetKeyState done.
//
//   bench_hosted_window BIN_FOLDER WIN32_BIN_FOLDER [RUNS, default 5]
//
// BIN_FOLDER holds the in-process stand-in and the demo game, WIN32_BIN_FOLDER the host and the
// 32-bit stand-in. Wine runs in prefixes of the benchmark's own (never the user's); the child
// processes start the window as the program does.
#include "app/program.h"
#include "frontend/session/thread_tick_worker.h"
#include "frontend/simlink/library_binding.h"
#include "frontend/window/library_start.h"
#include "tests/support/fakes.h"
#include "tests/support/forwarding_library.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QInputDevice>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

// --- The children: the program's start-up, with watches ---

// Tells the parent the time of the first picture from the library.
class FirstPicture : public PictureOutput {
  public:
    double at = -1;
    void showPicture(const Picture &, std::chrono::milliseconds) override {
        if (at < 0)
            at = nowMs();
    }
    void close() override {}
};

// The time of the first paint of the panel after `armed` was set.
struct PaintWatch : QObject {
    double armedAt = -1;
    double paintedAt = -1;
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint && armedAt >= 0 && paintedAt < 0)
            paintedAt = nowMs();
        return false;
    }
    void arm() {
        armedAt = nowMs();
        paintedAt = -1;
    }
};

// When each SetKeyState call came back, for the key figure: on the tick worker's thread for a
// hosted library.
std::atomic<double> keyStateDoneAt{-1};
class TimedKeys : public ForwardingLibrary {
  public:
    using ForwardingLibrary::ForwardingLibrary;
    std::int32_t setKeyState(std::uint32_t handle, std::uint8_t keys) override {
        const std::int32_t result = inner_.setKeyState(handle, keys);
        keyStateDoneAt = nowMs();
        return result;
    }
};

// Start: prints "window MS picture MS" (times since the process began, from the parent's clock
// handed over in argv) and ends. Keys: once the game runs, presses and releases button 1 at
// uneven times and prints the median and worst delays to the repaint and to SetKeyState.
int child(int argc, char **argv, bool keys, const std::string &folder, const std::string &game) {
    QApplication app(argc, argv);
    // As the program starts: the host (if any) begins beside the window.
    LibraryBinding binding = bindSimLibrary(folder, true);
    if (!binding.ok()) {
        std::fprintf(stderr, "%s\n", binding.error().c_str());
        return 1;
    }
    LibraryStart libraryStart(*binding, [&](const std::string &why) {
        std::fprintf(stderr, "%s\n", why.c_str());
        QCoreApplication::exit(1);
    });
    TimedKeys library(*binding->library);
    FakeDeviceLink device;
    FakeOpenDialog dialog;
    FakeInfoBox info;
    ThreadTickWorker tickWorker;
    Program run(library, {.deviceLink = &device,
                          .openDialog = &dialog,
                          .infoBox = &info,
                          .tickWorker = binding->hosted ? &tickWorker : nullptr});
    libraryStart.attach(run.session(), run.window());
    FirstPicture firstPicture;
    run.session().addOutput(firstPicture);
    PaintWatch paints;
    paints.arm();
    run.window().panelWidget()->installEventFilter(&paints);
    run.start(game);

    // The keys come from another thread at uneven times, as a player's do: also while a tick
    // holds the GUI thread. The next key waits until the last one was seen through.
    constexpr int kPresses = 60;
    std::vector<double> postedAt(kPresses, -1);
    std::vector<double> toPaint;
    std::vector<double> toKeyState;
    std::atomic<int> seen{0};
    int handled = 0;
    struct KeyWatch : QObject {
        std::function<void()> onKey;
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
                onKey();
            return false;
        }
    } keyWatch;
    keyWatch.onKey = [&] {
        ++handled;
        paints.arm();
    };
    run.window().installEventFilter(&keyWatch);
    std::thread player;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!keys) {
            if (paints.paintedAt >= 0 && firstPicture.at >= 0) {
                std::printf("window %.1f picture %.1f\n", paints.paintedAt, firstPicture.at);
                app.quit();
            }
            return;
        }
        if (firstPicture.at < 0)
            return;
        if (!player.joinable()) {
            // Made here: a key event made first on another thread would make it there.
            QInputDevice::primaryKeyboard();
            player = std::thread([&] {
                std::mt19937 random(17);
                for (int i = 0; i < kPresses; ++i) {
                    while (seen.load() < i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 50 + 30));
                    postedAt[std::size_t(i)] = nowMs();
                    QCoreApplication::postEvent(
                        &run.window(),
                        new QKeyEvent(i % 2 == 0 ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_1,
                                      Qt::NoModifier, QStringLiteral("1")));
                }
            });
        }
        const int i = seen.load();
        if (i == kPresses) {
            std::printf("paint %.2f %.2f keystate %.2f %.2f\n", percentile(toPaint, 0.5),
                        percentile(toPaint, 1), percentile(toKeyState, 0.5),
                        percentile(toKeyState, 1));
            app.quit();
            return;
        }
        if (const double keyDone = keyStateDoneAt;
            handled > i && paints.paintedAt >= 0 && keyDone >= postedAt[std::size_t(i)]) {
            toPaint.push_back(paints.paintedAt - postedAt[std::size_t(i)]);
            toKeyState.push_back(keyDone - postedAt[std::size_t(i)]);
            seen.store(i + 1);
        }
    });
    poll.start(1);
    QTimer::singleShot(180'000, &app, [&] {
        std::fprintf(stderr, "no picture within three minutes\n");
        app.exit(1);
    });
    const int status = app.exec();
    if (player.joinable())
        player.join();
    run.session().end();
    return status;
}

// --- The parent ---

std::string self;

struct Run {
    bool ok = false;
    double a = -1, b = -1, c = -1, d = -1;
};

Run spawn(const char *mode, const std::string &folder, const std::string &game,
          const std::string &prefix) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const double start = nowMs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        // Only as standard output: Wine's services would keep a stray copy for a minute.
        close(fds[1]);
        close(fds[0]);
        // Both names: older builds take Wine's own variable, newer ones their own.
        setenv("WINEPREFIX", prefix.c_str(), 1);
        setenv("GLOWTILE_WINEPREFIX", prefix.c_str(), 1);
        setenv("WINEDEBUG", "-all", 1);
        execl(self.c_str(), self.c_str(), mode, folder.c_str(), game.c_str(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string text;
    char buffer[256];
    ssize_t n = 0;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, std::size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Run r;
    char word1[16], word2[16];
    if (std::string(mode) == "start-child")
        r.ok = std::sscanf(text.c_str(), "%15s %lf %15s %lf", word1, &r.a, word2, &r.b) == 4;
    else
        r.ok = std::sscanf(text.c_str(), "paint %lf %lf keystate %lf %lf", &r.a, &r.b, &r.c,
                           &r.d) == 4;
    if (r.ok && std::string(mode) == "start-child") {
        r.a -= start;
        r.b -= start;
    }
    return r;
}

void stopWineServer(const std::string &prefix) {
    const std::string command = "WINEPREFIX='" + prefix +
                                "' wineserver -k 2>/dev/null; WINEPREFIX='" + prefix +
                                "' wineserver -w 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        // No server was running: nothing to stop.
    }
}

std::string folderWith(const fs::path &root, const std::string &name,
                       const std::vector<fs::path> &files) {
    const fs::path dir = root / name;
    fs::create_directories(dir);
    for (const fs::path &file : files)
        fs::copy_file(file, dir / file.filename(), fs::copy_options::overwrite_existing);
    return dir.string();
}

std::string ms(double v) {
    char text[32];
    std::snprintf(text, sizeof text, v < 0 ? "-" : v < 10 ? "%.1f ms" : "%.0f ms", v);
    return text;
}

struct StartFigure {
    std::vector<double> a, b;
    void add(const Run &r) {
        if (r.ok) {
            a.push_back(r.a);
            b.push_back(r.b);
        }
    }
    std::string text() const {
        if (a.empty())
            return "failed";
        return "window " + ms(percentile(a, 0.5)) + ", game " + ms(percentile(b, 0.5)) +
               (a.size() > 1 ? " (worst " + ms(percentile(a, 1)) + ", " + ms(percentile(b, 1)) + ")"
                             : "");
    }
};

} // namespace

int main(int argc, char **argv) {
    self = fs::absolute(argv[0]).string();
    if (argc == 4 &&
        (std::string(argv[1]) == "start-child" || std::string(argv[1]) == "keys-child"))
        return child(argc, argv, std::string(argv[1]) == "keys-child", argv[2], argv[3]);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_hosted_window BIN_FOLDER WIN32_BIN_FOLDER [RUNS]\n");
        return 2;
    }
    const fs::path bin = fs::absolute(argv[1]);
    const fs::path win32 = fs::absolute(argv[2]);
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const std::string game = (bin / "games" / "demo.gtbin").string();
    char rootName[] = "/tmp/glowtile-bench-XXXXXX";
    if (!mkdtemp(rootName))
        return 1;
    const fs::path root = rootName;
    const fs::path host = win32 / "glowtile-simhost.exe";
    const std::string inProcess = folderWith(root, "in", {bin / "libGlowTileSimDll.so"});
    const std::string hosted = folderWith(root, "hosted", {host, win32 / "GlowTileSimDll.dll"});
    const std::string slowIn = folderWith(
        root, "slow-in", {bin / ".." / "bench-libraries" / "slow" / "libGlowTileSimDll.so"});
    const std::string slowHosted = folderWith(
        root, "slow-hosted", {host, win32 / "bench-libraries" / "slow" / "GlowTileSimDll.dll"});
    const std::string prefix = (root / "wine").string();

    // The prefix made once first, so that the cold figures see only the server's start.
    StartFigure fresh;
    fresh.add(spawn("start-child", hosted, game, prefix));
    StartFigure coldIn, coldHosted, warmHosted;
    for (int r = 0; r < runs; ++r) {
        coldIn.add(spawn("start-child", inProcess, game, prefix));
        stopWineServer(prefix);
        coldHosted.add(spawn("start-child", hosted, game, prefix));
        warmHosted.add(spawn("start-child", hosted, game, prefix));
    }
    const Run keysIn = spawn("keys-child", slowIn, game, prefix);
    const Run keysHosted = spawn("keys-child", slowHosted, game, prefix);
    stopWineServer(prefix);

    std::printf("%-58s | %-34s | %s\n", "figure", "in-process", "hosted");
    std::printf("%-58s | %-34s | %s\n", "start, Wine's server not running", coldIn.text().c_str(),
                coldHosted.text().c_str());
    std::printf("%-58s | %-34s | %s\n", "start, a new Wine prefix (one run)", "",
                fresh.text().c_str());
    std::printf("%-58s | %-34s | %s\n", "start, Wine's server running", "",
                warmHosted.text().c_str());
    auto keyText = [](const Run &r, bool paint) {
        if (!r.ok)
            return std::string("failed");
        return "median " + ms(paint ? r.a : r.c) + ", worst " + ms(paint ? r.b : r.d);
    };
    std::printf("%-58s | %-34s | %s\n", "key press -> indicator repainted, 30 ms per tick",
                keyText(keysIn, true).c_str(), keyText(keysHosted, true).c_str());
    std::printf("%-58s | %-34s | %s\n", "key press -> SetKeyState done, 30 ms per tick",
                keyText(keysIn, false).c_str(), keyText(keysHosted, false).c_str());
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
