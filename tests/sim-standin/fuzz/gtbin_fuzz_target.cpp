// SPDX-License-Identifier: MIT
// The loader's fuzz entry point: any bytes are either refused with a reason, or accepted as
// a program that the machine then runs for a few short steps without misbehaving.
#include "standins/sim-standin/core/error_picture.h"
#include "standins/sim-standin/core/gtbin_reader.h"
#include "standins/sim-standin/core/gtbin_writer.h"
#include "standins/sim-standin/core/simulation.h"

#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const gtbin::ReadResult read = gtbin::parseGtbin({data, size});
    if (!read.program) {
        if (read.error.empty()) {
            std::abort();
        }
        return 0;
    }
    // What the reader accepts, the writer reproduces byte for byte.
    const std::vector<std::uint8_t> again = gtbin::encodeGtbin(*read.program);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) {
        std::abort();
    }
    std::ostringstream log;
    // A small budget keeps each input fast; the machine's checks do not depend on it.
    gtbin::Simulation sim(*read.program, "fuzz", log, 2000);
    gtbin::Picture picture{};
    for (unsigned step = 0; step < 6; ++step) {
        sim.setKeys(static_cast<std::uint8_t>(step * 37));
        sim.setPad(step % 2, static_cast<std::uint16_t>(step * 0x1111));
        sim.step();
        if (sim.takePicture(picture)) {
            for (const std::uint8_t level : picture) {
                if (level > gtbin::maxLevel) {
                    std::abort();
                }
            }
        }
    }
    if (sim.failed() && log.str().find("fuzz: ") == std::string::npos) {
        std::abort();
    }
    return 0;
}
