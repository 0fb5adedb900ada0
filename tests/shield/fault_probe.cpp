// SPDX-License-Identifier: MIT
// Plays a library in this process as the program does, watching its faults, with an input
// recording under way: Init, a key, then twenty ticks of one step, each picture recorded.
// Prints "played on" and ends the recording when nothing went wrong.
// Usage: fault_probe LIBRARY GAME RECORDING
#include "frontend/replay/input_recorder.h"
#include "frontend/shield/library_faults.h"
#include "frontend/simlink/library_binding.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: fault_probe LIBRARY GAME RECORDING\n");
        return 2;
    }
    libraryfaults::watch();
    const LibraryBinding binding = bindSimLibraryFile(argv[1]);
    if (!binding.ok()) {
        std::fprintf(stderr, "%s\n", binding.errorOrEmpty().c_str());
        return 2;
    }
    auto file = NewFile::create(argv[3]);
    if (!file) {
        std::fprintf(stderr, "cannot create %s\n", argv[3]);
        return 2;
    }
    InputRecorder recorder;
    recorder.arm(std::move(*file));
    SimLibrary &sim = *binding->library;
    const std::uint32_t handle = sim.init(argv[2]);
    recorder.gameStarted(argv[2]);
    sim.setKeyState(handle, 0x01);
    recorder.keyStateSent(0, 0x01, InputSource::Keyboard);
    std::uint64_t steps = 0;
    for (int n = 0; n < 20; ++n) {
        SimTickResult tick;
        sim.tick(handle, 1, tick);
        for (int p = 0; p < tick.pictureCount; ++p)
            recorder.pictureFetched(steps + tick.pictureSteps[std::size_t(p)],
                                    tick.pictures[std::size_t(p)]);
        steps += std::uint64_t(tick.steps);
        recorder.tickCounted(steps);
    }
    if (!recorder.stop(steps))
        return 2;
    std::printf("played on\n");
    return 0;
}
