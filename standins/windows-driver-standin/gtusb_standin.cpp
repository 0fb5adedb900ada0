// SPDX-License-Identifier: MIT
// gtusb-standin.exe: the stand-in driver's companion for scripts under Wine. Installs, starts,
// stops and removes its kernel service, sets its mode and prints its counts.
#include "standins/windows-driver-standin/driver_service.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

// Turns a command line into one call of the service functions and the result into an exit status.
// Each command is matched together with its number of arguments, so a known word with too many or
// too few falls through to the usage and status 2. The functions report success as an empty text,
// which finish maps to 0; any other text is printed and gives 1.
constexpr const char *kUsage =
    "usage: gtusb-standin install DRIVER.sys [RECORD_FILE]\n"
    "       gtusb-standin start | stop | remove | counts\n"
    "       gtusb-standin mode normal | stall | refuse\n"
    "Paths are Windows paths. Every frame the device accepts is appended to RECORD_FILE.\n"
    "Exit status: 0 done, 1 failed, 2 bad command line.\n";

struct ModeName {
    std::string_view name;
    GtUsbMode mode;
};
constexpr std::array<ModeName, 3> kModes{{
    {"normal", GTUSB_MODE_NORMAL},
    {"stall", GTUSB_MODE_STALL},
    {"refuse", GTUSB_MODE_REFUSE},
}};

int finish(const std::string &why) {
    if (why.empty()) {
        return 0;
    }
    std::fprintf(stderr, "gtusb-standin: %s\n", why.c_str());
    return 1;
}

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        return usage();
    }
    const std::string_view command = argv[1];
    if (command == "install" && (argc == 3 || argc == 4)) {
        return finish(gtusb::installService(argv[2], argc == 4 ? argv[3] : ""));
    }
    if (argc == 2 && command == "start") {
        return finish(gtusb::startService());
    }
    if (argc == 2 && command == "stop") {
        return finish(gtusb::stopService());
    }
    if (argc == 2 && command == "remove") {
        return finish(gtusb::removeService());
    }
    if (argc == 2 && command == "counts") {
        std::string why;
        const std::optional<GtUsbCounts> now = gtusb::counts(&why);
        if (!now) {
            return finish(why);
        }
        // The counts are the one thing written to standard output; failures and the usage go to
        // standard error, so a script can capture this line alone.
        std::printf("%s\n", gtusb::countsText(*now).c_str());
        return 0;
    }
    if (argc == 3 && command == "mode") {
        // A name not in the table leaves the loop without returning and ends in the usage, before
        // any call to the driver.
        for (const ModeName &mode : kModes) {
            if (mode.name == argv[2]) {
                return finish(gtusb::setMode(mode.mode));
            }
        }
    }
    return usage();
}
