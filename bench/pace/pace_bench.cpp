// SPDX-License-Identifier: MIT
// How closely the window keeps the game's pace, with the real binding and event loop, on any
// system: the time from one tick's beginning to the next (median, p95, max) for a game that
// asks for 10 ms after every step, and the steps per second of one that never waits (limit
// 3000). The libraries are the benchmark's own (bench-libraries/paced and busy), which time
// their own Step calls and say what they saw through GlowTileSimInfo; a 32-bit DLL under a
// 64-bit program (or on Linux) runs in the library host from HOST_FOLDER.
//
//   pace_bench PACED_LIBRARY BUSY_LIBRARY HOST_FOLDER [SECONDS, default 5]
//
// On Linux run it under Xvfb with DISPLAY set or with QT_QPA_PLATFORM=offscreen.
#include "app/program.h"
#include "frontend/session/thread_tick_worker.h"
#include "frontend/simlink/hosted_binding.h"
#include "frontend/simlink/library_binding.h"
#include "frontend/simlink/pe_file.h"
#include "tests/support/fakes.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

LibraryBinding bind(const std::string &library, const std::string &hostFolder) {
    const bool foreign = peKindOf(library) == PeKind::Dll32 && sizeof(void *) == 8;
#if !defined(_WIN32)
    const bool hosted = foreign || peKindOf(library) == PeKind::Dll32;
#else
    const bool hosted = foreign;
#endif
    if (!hosted)
        return bindSimLibraryFile(library);
    const Expected<HostSettings, std::string> settings = defaultHostSettings(hostFolder);
    if (!settings)
        return failure(settings.error());
    return bindHostedLibrary(library, *settings);
}

std::string measure(const std::string &library, const std::string &hostFolder, int ms) {
    const LibraryBinding binding = bind(library, hostFolder);
    if (!binding)
        return binding.error();
    {
        FakeDeviceLink device;
        FakeOpenDialog dialog;
        FakeInfoBox info;
        // As the program runs a hosted library: its ticks on a worker.
        ThreadTickWorker worker;
        Program run(*binding->library, {.deviceLink = &device,
                                        .openDialog = &dialog,
                                        .infoBox = &info,
                                        .tickWorker = binding->hosted ? &worker : nullptr});
        run.start("bench.gtbin");
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    char text[GLOWTILE_INFO_SIZE] = {};
    binding->library->info(text, GLOWTILE_INFO_SIZE);
    return std::string(binding->hosted ? "host      " : "in-process") + "  " + text;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: pace_bench PACED_LIBRARY BUSY_LIBRARY HOST_FOLDER [SECONDS]\n");
        return 2;
    }
    const int ms = static_cast<int>(1000 * (argc > 4 ? std::atof(argv[4]) : 5.0));
    std::printf("paced (asks 10 ms): %s\n", measure(argv[1], argv[3], ms).c_str());
    std::printf("busy (never waits): %s\n", measure(argv[2], argv[3], ms).c_str());
    return 0;
}
