// SPDX-License-Identifier: MIT
// Whether the Windows program keeps the game's pace with the device output on: the window with
// the real binding and event loop runs a game that never waits and brings a new picture every
// step (bench-libraries/busy, limit 3000 steps a second), with the output off and then on,
// mirrored through the real device link onto the stand-in kernel driver. Prints the steps per
// second against the limit, the pictures the device took and those it skipped, and the
// driver's counts. Installs the driver (gtusb0.sys beside this program) in the Wine prefix it
// runs in, and removes it at the end.
//
//   cmake/wine-driver-run.sh wine windows_device_pace_bench.exe BUSY_LIBRARY HOST_FOLDER [SECONDS]
//
// (a prefix of its own; a 32-bit library runs in the library host from HOST_FOLDER).
#include "app/program.h"
#include "frontend/session/thread_tick_worker.h"
#include "frontend/simlink/hosted_binding.h"
#include "frontend/simlink/library_binding.h"
#include "frontend/simlink/pe_file.h"
#include "standins/windows-driver-standin/driver_service.h"
#include "tests/support/fakes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr double kStepLimit = 3000;

void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

LibraryBinding bind(const std::string &library, const std::string &hostFolder) {
    if (peKindOf(library) != PeKind::Dll32)
        return bindSimLibraryFile(library);
    const Expected<HostSettings, std::string> settings = defaultHostSettings(hostFolder);
    if (!settings)
        return failure(settings.error());
    return bindHostedLibrary(library, *settings);
}

std::string measure(const std::string &library, const std::string &hostFolder, bool output,
                    int ms) {
    const LibraryBinding binding = bind(library, hostFolder);
    if (!binding)
        return binding.error();
    FakeOpenDialog dialog;
    FakeInfoBox info;
    // As the program runs a hosted library: its ticks on a worker.
    ThreadTickWorker worker;
    Program run(*binding->library, {.openDialog = &dialog,
                                    .infoBox = &info,
                                    .tickWorker = binding->hosted ? &worker : nullptr});
    run.start("bench.gtbin");
    if (output) {
        run.window().toggleDeviceOutput();
        QElapsedTimer opening;
        opening.start();
        while (run.deviceOutput().state() != OutputState::Sending) {
            if (opening.elapsed() > 60000)
                return "the device did not open: " + run.deviceOutput().stateText();
            wait(10);
        }
    }
    // The first ticks are left out: the window appears meanwhile.
    wait(500);
    const std::uint64_t steps = run.session().steps();
    const std::uint64_t sent = run.deviceOutput().sentPictures();
    const std::uint64_t skipped = run.deviceOutput().skippedPictures();
    QElapsedTimer clock;
    clock.start();
    wait(ms);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const double perSecond = double(run.session().steps() - steps) / seconds;
    char text[200];
    std::snprintf(text, sizeof text, "%-10s output %-3s  %6.0f steps/s, %.3f of the limit",
                  binding->hosted ? "host" : "in-process", output ? "on" : "off", perSecond,
                  perSecond / kStepLimit);
    std::string line = text;
    if (output) {
        std::snprintf(text, sizeof text, "; device took %.0f pictures/s, skipped %.0f/s",
                      double(run.deviceOutput().sentPictures() - sent) / seconds,
                      double(run.deviceOutput().skippedPictures() - skipped) / seconds);
        line += text;
    }
    return line;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: windows_device_pace_bench BUSY_LIBRARY HOST_FOLDER [SECONDS]\n");
        return 2;
    }
    const int ms = static_cast<int>(1000 * (argc > 3 ? std::atof(argv[3]) : 5.0));
    const std::string driver =
        QDir::toNativeSeparators(QApplication::applicationDirPath() + "/gtusb0.sys").toStdString();
    std::string why = gtusb::installService(driver, "");
    if (why.empty())
        why = gtusb::startService();
    if (!why.empty()) {
        std::fprintf(stderr, "windows_device_pace_bench: %s\n", why.c_str());
        return 1;
    }
    std::printf("%s\n", measure(argv[1], argv[2], false, ms).c_str());
    std::printf("%s\n", measure(argv[1], argv[2], true, ms).c_str());
    if (const std::optional<GtUsbCounts> counts = gtusb::counts())
        std::printf("driver: %s\n", gtusb::countsText(*counts).c_str());
    gtusb::stopService();
    gtusb::removeService();
    return 0;
}
