// SPDX-License-Identifier: MIT
// What the key calls kept for going back take in memory: a player holds directions for an hour
// of game time (more with GAME_SECONDS), with the window's auto-repeat as X11 delivers it (the
// first press, then a press every 40 ms after 660 ms; the repeat releases never reach the
// session), and taps fire now and then. Printed per hour of game time: the calls kept, the
// bytes they take packed and how much the program's resident memory grew; then, for the same
// play, what the calls took as one 16-byte record each in a growing vector.
// Usage: history_bench GAME.gtbin LIBRARY.so [GAME_SECONDS, default 3600]
#include "frontend/rewind/rewind_control.h"
#include "frontend/session/run_session.h"
#include "frontend/simlink/library_binding.h"
#include "tests/support/fake_step_timer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <vector>

#ifdef __linux__
#include <malloc.h>
#include <unistd.h>
#endif

namespace {

using namespace std::chrono_literals;

// Resident memory in bytes, where the system says.
double residentBytes() {
    double bytes = 0;
#ifdef __linux__
    if (std::FILE *statm = std::fopen("/proc/self/statm", "r")) {
        unsigned long size = 0;
        unsigned long resident = 0;
        if (std::fscanf(statm, "%lu %lu", &size, &resident) == 2)
            bytes = double(resident) * double(sysconf(_SC_PAGESIZE));
        std::fclose(statm);
    }
#endif
    return bytes;
}

// The bytes the program's heap hands out now, where the C library says: unlike the resident
// memory, blind to freed room that the heap keeps.
// (Two tests: a C library without glibc's macro cannot even read the second.)
double heapInUse() {
#if defined(__GLIBC__)
#if __GLIBC_PREREQ(2, 33)
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
#else
    return 0;
#endif
#else
    return 0;
#endif
}

// Keeps the calls as the history kept them before it was packed.
struct OldHistory : SessionEvents {
    std::vector<TimedInput> inputs;
    void keyStateSent(std::uint64_t steps, std::uint8_t keys, InputSource) override {
        inputs.push_back({steps, {false, 0, keys}});
    }
    void snesKeyStateSent(std::uint64_t steps, int pad, std::uint16_t word, InputSource) override {
        inputs.push_back({steps, {true, static_cast<std::uint8_t>(pad), word}});
    }
    void rewound(std::uint64_t steps) override {
        while (!inputs.empty() && inputs.back().step >= steps)
            inputs.pop_back();
    }
};

// The arrows, as the default key map gives them to the first pad, and a button to fire.
constexpr DeviceInput kDirections[] = {padInput(0, 4), padInput(0, 5), padInput(0, 6),
                                       padInput(0, 7)};
constexpr DeviceInput kFire = buttonInput(0);

// Holds a direction for 1.5 to 4 s, lets go for 0.2 to 1 s, and taps fire before one hold in
// four; a held key repeats its press as the window passes X11's auto-repeat on.
struct Player {
    RunSession &session;
    FakeStepTimer &timer;
    std::mt19937 random{32};
    std::chrono::milliseconds nextEvent{0};
    std::chrono::milliseconds nextRepeat{0};
    std::optional<DeviceInput> held;

    Player(RunSession &s, FakeStepTimer &t) : session(s), timer(t) {}
    void playUntil(std::chrono::milliseconds end) {
        while (session.gameTime() < end) {
            timer.fire();
            // The test timer notes every start; the program's does not.
            timer.starts.clear();
            const auto now =
                std::chrono::duration_cast<std::chrono::milliseconds>(session.gameTime());
            while (held && now >= nextRepeat) {
                session.setInput(InputSource::Keyboard, *held, true);
                nextRepeat += 40ms;
            }
            if (now < nextEvent)
                continue;
            if (held) {
                session.setInput(InputSource::Keyboard, *held, false);
                held.reset();
                nextEvent = now + std::chrono::milliseconds(200 + random() % 800);
                continue;
            }
            if (random() % 4 == 0) {
                session.setInput(InputSource::Keyboard, kFire, true);
                session.setInput(InputSource::Keyboard, kFire, false);
            }
            held = kDirections[random() % 4];
            session.setInput(InputSource::Keyboard, *held, true);
            nextRepeat = now + 660ms;
            nextEvent = now + std::chrono::milliseconds(1500 + random() % 2500);
        }
    }
};

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: history_bench GAME.gtbin LIBRARY.so [GAME_SECONDS]\n");
        return 2;
    }
    const double seconds = argc > 3 ? std::atof(argv[3]) : 3600.0;
    const LibraryBinding local = bindSimLibraryFile(argv[2]);
    if (!local) {
        std::fprintf(stderr, "%s\n", local.error().c_str());
        return 1;
    }
    // First the packed history alone, so that the resident memory's growth is its own; then
    // the same play again with the old records beside it.
    for (const bool withOld : {false, true}) {
        FakeStepTimer timer;
        FakeStepTimer showTimer;
        RunSession session(*local->library, timer);
        RewindControl rewind(session, showTimer);
        OldHistory old;
        session.addListener(rewind);
        if (withOld)
            session.addListener(old);
        session.initGame(argv[1]);
        Player player(session, timer);
        // A minute first, so that the pictures kept are all there and the start's memory is
        // out of the figure.
        player.playUntil(60s);
        const std::size_t callsBefore = rewind.inputs().size();
        const double packedBefore = double(rewind.inputs().bytes());
        const double oldBefore = double(old.inputs.capacity() * sizeof(TimedInput));
        const double residentBefore = residentBytes();
        const double heapBefore = heapInUse();
        const auto start = session.gameTime();
        player.playUntil(std::chrono::duration_cast<std::chrono::milliseconds>(
            60s + std::chrono::duration<double>(seconds)));
        const double hours =
            std::chrono::duration<double>(session.gameTime() - start).count() / 3600;
        const double calls = double(rewind.inputs().size() - callsBefore);
        const double resident = residentBytes() - residentBefore;
        const double heap = heapInUse() - heapBefore;
        if (!withOld) {
            const double packed = double(rewind.inputs().bytes()) - packedBefore;
            std::printf("Held keys for %.2f h of game time (%llu steps), per hour:\n", hours,
                        static_cast<unsigned long long>(session.steps()));
            std::printf("  key calls kept           %10.0f\n", calls / hours);
            std::printf("  packed history (bytes)   %10.0f  (%.2f a call, room included)\n",
                        packed / hours, packed / calls);
            std::printf("  heap in use growth       %10.0f\n", heap / hours);
            std::printf("  resident memory growth   %10.0f\n", resident / hours);
        } else {
            const double unpacked = double(old.inputs.capacity() * sizeof(TimedInput)) - oldBefore;
            std::printf("  one record a call        %10.0f  (%zu a call, room included)\n",
                        unpacked / hours, sizeof(TimedInput));
            std::printf("  heap growth with it      %10.0f\n", heap / hours);
            std::printf("  resident growth with it  %10.0f\n", resident / hours);
        }
        session.end();
    }
    return 0;
}
