// SPDX-License-Identifier: MIT
// Each call of a library in this process, kept apart from the program.
#include "frontend/shield/shielded_library.h"

#include <cstring>

ShieldedLibrary::ShieldedLibrary(const SimFunctions &functions)
    : InProcessLibrary(functions), room_(std::make_unique<PictureRoom>()),
      // Until its first call the library has the state the program had when it was loaded,
      // as it would in the program it was made for.
      libraryFp_(readFpControl()) {
    libraryfaults::watchExitsOf(reinterpret_cast<const void *>(functions.init));
}

template <typename Call> auto ShieldedLibrary::call(const char *function, bool isStep, Call &&run) {
    libraryfaults::CallUnderWay under;
    under.place = {function, stepsDone_, isStep};
    libraryfaults::CallMark mark(under);
    // Inside a tick the library's state is loaded already.
    const bool switchFp = tickProgramFp_ == nullptr;
    const FpControl program = switchFp ? readFpControl() : *tickProgramFp_;
    if (switchFp)
        writeFpControl(libraryFp_, program);
    try {
        auto result = run();
        // Read back before the program's own code runs again, whatever the library changed.
        if (switchFp) {
            libraryFp_ = readFpControl();
            writeFpControl(program, libraryFp_);
        }
        return result;
    } catch (...) {
        // The library's state is unknown from here on; the program ends as at any fault.
        tickProgramFp_ = nullptr;
        writeFpControl(program, readFpControl());
        if (libraryfaults::watching())
            libraryfaults::endAtFault(LibraryFault::UncaughtException);
        throw;
    }
}

void ShieldedLibrary::tick(std::uint32_t handle, int maxSteps, SimTickResult &result,
                           const PictureArrived &arrived) {
    const FpControl program = readFpControl();
    writeFpControl(libraryFp_, program);
    tickProgramFp_ = &program;
    struct Telling {
        ShieldedLibrary *library;
        const FpControl *program;
        const PictureArrived *arrived;
    } telling{this, &program, &arrived};
    // One pointer captured: no allocation per tick.
    const PictureArrived told = [t = &telling](const SimTickResult &sofar) {
        t->library->libraryFp_ = readFpControl();
        writeFpControl(*t->program, t->library->libraryFp_);
        t->library->tickProgramFp_ = nullptr;
        (*t->arrived)(sofar);
        t->library->tickProgramFp_ = t->program;
        writeFpControl(t->library->libraryFp_, *t->program);
    };
    SimLibrary::tick(handle, maxSteps, result, arrived ? told : PictureArrived{});
    tickProgramFp_ = nullptr;
    libraryFp_ = readFpControl();
    writeFpControl(program, libraryFp_);
}

std::uint32_t ShieldedLibrary::init(const char *path) {
    stepsDone_ = 0;
    return call("GlowTileSimInit", false, [&] { return InProcessLibrary::init(path); });
}

std::int32_t ShieldedLibrary::exit(std::uint32_t handle) {
    return call("GlowTileSimExit", false, [&] { return InProcessLibrary::exit(handle); });
}

std::uint16_t ShieldedLibrary::step(std::uint32_t handle) {
    const std::uint16_t delay =
        call("GlowTileSimStep", true, [&] { return InProcessLibrary::step(handle); });
    ++stepsDone_;
    return delay;
}

std::uint16_t ShieldedLibrary::getPicture(std::uint32_t handle, std::uint8_t *picture) {
    // The picture's bytes start cleared, as a caller's would; what is written past them stays
    // in the room.
    std::memset(room_->data(), 0, kLedCount);
    const std::uint16_t result = call("GlowTileSimGetPicture", false, [&] {
        return InProcessLibrary::getPicture(handle, room_->data());
    });
    std::memcpy(picture, room_->data(), kLedCount);
    return result;
}

std::int32_t ShieldedLibrary::setKeyState(std::uint32_t handle, std::uint8_t keys) {
    return call("GlowTileSimSetKeyState", false,
                [&] { return InProcessLibrary::setKeyState(handle, keys); });
}

std::int32_t ShieldedLibrary::setSnesKeyState(std::uint32_t handle, std::uint8_t pad,
                                              std::uint16_t state) {
    return call("GlowTileSimSetSnesKeyState", false,
                [&] { return InProcessLibrary::setSnesKeyState(handle, pad, state); });
}

std::int32_t ShieldedLibrary::info(char *buffer, std::int32_t size) {
    return call("GlowTileSimInfo", false, [&] { return InProcessLibrary::info(buffer, size); });
}
