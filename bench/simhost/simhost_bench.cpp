// SPDX-License-Identifier: MIT
// The library host's cost, side by side with the same library in-process: a game that never
// waits and shows a new picture on every step, paced as the window paces it (a tick, then the
// tick's interval from its end). Prints steps per second, the ratio, and the CPU share of the
// front end and of the host (with Wine's server) as a share of one core. The ticks run through
// the run session, as in the program, with its outputs' work stood in for by one copy.
// Usage: simhost_bench LIBRARY.so WIN32_BIN_FOLDER [SECONDS per run, default 5]
#include "frontend/session/run_session.h"
#include "frontend/simlink/hosted_binding.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double cpuSecondsOfSelf() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// utime + stime of a process from /proc, in seconds.
double cpuSecondsOf(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) // state ... cmajflt
        fields >> skip;
    double user = 0;
    double system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Wine's server works for the host too; its CPU time counts with the host's.
long wineServerPid() {
    DIR *dir = opendir("/proc");
    long found = -1;
    while (dirent *entry = dir ? readdir(dir) : nullptr) {
        const long pid = std::atol(entry->d_name);
        if (pid <= 0)
            continue;
        std::ifstream comm("/proc/" + std::string(entry->d_name) + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name == "wineserver")
            found = pid;
    }
    if (dir)
        closedir(dir);
    return found;
}

// The pace comes from the benchmark's own loop: the session only says how long to wait.
class LoopTimer : public StepTimer {
  public:
    void setTickHandler(std::function<void()>) override {}
    void start(int intervalMs) override { interval_ = intervalMs; }
    void stop() override {}
    bool isActive() const override { return true; }
    int interval() const override { return interval_; }

  private:
    int interval_ = 0;
};

// Every picture, as a device output would take it.
class CountingOutput : public PictureOutput {
  public:
    long pictures = 0;
    void showPicture(const Picture &picture, std::chrono::milliseconds) override {
        last_ = picture;
        ++pictures;
    }
    void close() override {}

  private:
    Picture last_{};
};

struct Figures {
    double stepsPerSecond = 0;
    double frontEndCpu = 0; // share of one core
    double hostCpu = 0;
    double tickMicroseconds = 0;
};

Figures run(SimLibrary &sim, double seconds, long hostPid, long serverPid) {
    LoopTimer timer;
    RunSession session(sim, timer);
    CountingOutput output;
    session.addOutput(output);
    session.initGame("busy");
    double tickTime = 0;
    long ticks = 0;
    const double selfBefore = cpuSecondsOfSelf();
    const double hostBefore = hostPid > 0 ? cpuSecondsOf(hostPid) : 0;
    const double serverBefore = serverPid > 0 ? cpuSecondsOf(serverPid) : 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        const auto tickStart = Clock::now();
        session.tick();
        const auto tickEnd = Clock::now();
        tickTime += std::chrono::duration<double>(tickEnd - tickStart).count();
        ++ticks;
        std::this_thread::sleep_until(tickEnd + std::chrono::milliseconds(session.interval()));
    }
    const long steps = output.pictures;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    session.end();
    Figures f;
    f.stepsPerSecond = static_cast<double>(steps) / elapsed;
    f.frontEndCpu = (cpuSecondsOfSelf() - selfBefore) / elapsed;
    if (hostPid > 0)
        f.hostCpu = (cpuSecondsOf(hostPid) - hostBefore +
                     (serverPid > 0 ? cpuSecondsOf(serverPid) - serverBefore : 0)) /
                    elapsed;
    f.tickMicroseconds = tickTime / static_cast<double>(ticks) * 1e6;
    return f;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: simhost_bench LIBRARY.so WIN32_BIN_FOLDER [SECONDS]\n");
        return 2;
    }
    const double seconds = argc > 3 ? std::atof(argv[3]) : 5.0;
    const LibraryBinding local = bindSimLibraryFile(argv[1]);
    const Expected<HostSettings, std::string> settings = defaultHostSettings(argv[2]);
    if (!local.ok() || !settings) {
        std::fprintf(stderr, "%s%s\n", local.errorOrEmpty().c_str(),
                     settings.errorOrEmpty().c_str());
        return 1;
    }
    const LibraryBinding hosted = bindHostedLibrary(
        std::string(argv[2]) + "/bench-libraries/busy/GlowTileSimDll.dll", *settings);
    if (!hosted) {
        std::fprintf(stderr, "%s\n", hosted.error().c_str());
        return 1;
    }
    HostedLibrary &host = *hosted->host;
    const long hostPid = host.processId();
    const long serverPid = wineServerPid();

    // Alternating short runs, so a change in the machine's load touches all three alike.
    Figures in, batched, single;
    const int rounds = 3;
    for (int r = 0; r < rounds; ++r) {
        const Figures a = run(*local->library, seconds / rounds, -1, -1);
        const Figures b = run(host, seconds / rounds, hostPid, serverPid);
        host.setOneCallAtATime(true);
        const Figures c = run(host, seconds / rounds, hostPid, serverPid);
        host.setOneCallAtATime(false);
        for (auto [sum, add] :
             {std::pair{&in, &a}, std::pair{&batched, &b}, std::pair{&single, &c}}) {
            sum->stepsPerSecond += add->stepsPerSecond / rounds;
            sum->frontEndCpu += add->frontEndCpu / rounds;
            sum->hostCpu += add->hostCpu / rounds;
            sum->tickMicroseconds += add->tickMicroseconds / rounds;
        }
    }
    std::printf("A game that never waits, a new picture every step, %.1f s per binding:\n",
                seconds);
    std::printf("  %-28s %10s %8s %10s %10s %10s\n", "binding", "steps/s", "ratio", "tick us",
                "front CPU", "host CPU");
    for (auto [name, f] :
         {std::pair{"in-process", &in}, std::pair{"hosted, one tick exchange", &batched},
          std::pair{"hosted, one call at a time", &single}})
        std::printf("  %-28s %10.0f %8.3f %10.1f %9.1f%% %9.1f%%\n", name, f->stepsPerSecond,
                    f->stepsPerSecond / in.stepsPerSecond, f->tickMicroseconds,
                    100 * f->frontEndCpu, 100 * f->hostCpu);
    std::printf("  hosted front end + host: %.1f%% of a core\n",
                100 * (batched.frontEndCpu + batched.hostCpu));
    return 0;
}
