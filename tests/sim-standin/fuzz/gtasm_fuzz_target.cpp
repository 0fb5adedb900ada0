// SPDX-License-Identifier: MIT
// The assembler's fuzz entry point: any text is either refused with messages that name the
// file, or assembled into a program that the loader accepts as it is and that runs a few
// short steps without misbehaving.
#include "standins/sim-standin/asm/assembler.h"
#include "standins/sim-standin/core/gtbin_reader.h"
#include "standins/sim-standin/core/gtbin_writer.h"
#include "standins/sim-standin/core/simulation.h"

#include <cstdlib>
#include <sstream>
#include <string_view>

namespace {

// The assembler stops after this many messages and says so in one more.
constexpr std::size_t mostMessages = 21;

void require(bool ok) {
    if (!ok) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view source(reinterpret_cast<const char *>(data), size);
    const gtasm::AssemblyResult result = gtasm::assemble(source, "fuzz");
    if (!result.program) {
        require(!result.errors.empty() && result.errors.size() <= mostMessages);
        for (const std::string &message : result.errors) {
            require(message.starts_with("fuzz:"));
        }
        return 0;
    }
    require(result.errors.empty());
    // What the assembler writes, the loader reads back unchanged.
    const std::vector<std::uint8_t> bytes = gtbin::encodeGtbin(*result.program);
    const gtbin::ReadResult read = gtbin::parseGtbin(bytes);
    require(read.program.has_value() && gtbin::encodeGtbin(*read.program) == bytes);

    std::ostringstream log;
    // A small budget keeps each input fast; the machine's checks do not depend on it.
    gtbin::Simulation sim(*read.program, "fuzz", log, 2000);
    gtbin::Picture picture{};
    for (unsigned step = 0; step < 4; ++step) {
        sim.setKeys(static_cast<std::uint8_t>(step * 37));
        sim.setPad(step % 2, static_cast<std::uint16_t>(step * 0x1111));
        sim.step();
        if (sim.takePicture(picture)) {
            for (const std::uint8_t level : picture) {
                require(level <= gtbin::maxLevel);
            }
        }
    }
    return 0;
}
