// SPDX-License-Identifier: MIT
// A Windows library that does what libraries of its era do when a game file is bad: it shows a
// window of its own from inside GlowTileSimInit and runs its message loop there, which hands
// the program's messages (the step timer's among them) to their windows, until its window is
// closed. It writes down its calls, one letter each, and every call that starts while another
// is still running.
#include "simapi/glowtile_sim.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace {

int running = 0;
int nestedCalls = 0;
bool windowOpen = false;
std::string calls;

class Call {
  public:
    explicit Call(char letter) {
        calls += letter;
        if (running++ > 0)
            ++nestedCalls;
    }
    ~Call() { --running; }
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;
};

// Like a message box's own loop: every message of this thread goes to its window, until the
// user closes the box.
void runOwnMessageLoop() {
    windowOpen = true;
    MSG message;
    while (windowOpen && GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

} // namespace

extern "C" {

GLOWTILE_EXPORT uint32_t GLOWTILE_CALL GlowTileSimInit(const char *) {
    const Call call('I');
    runOwnMessageLoop();
    return 1;
}
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimExit(uint32_t) {
    const Call call('E');
    return 0;
}
GLOWTILE_EXPORT uint16_t GLOWTILE_CALL GlowTileSimStep(uint32_t) {
    const Call call('S');
    return 20;
}
GLOWTILE_EXPORT uint16_t GLOWTILE_CALL GlowTileSimGetPicture(uint32_t, uint8_t *) {
    const Call call('G');
    return 0;
}
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimSetKeyState(uint32_t, uint8_t) {
    const Call call('K');
    return 0;
}
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimSetSnesKeyState(uint32_t, uint8_t, uint16_t) {
    const Call call('P');
    return 0;
}
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimInfo(char *buffer, int32_t size) {
    const Call call('N');
    if (size > 0)
        std::memset(buffer, 0, std::size_t(size));
    return 0;
}

// For the test only: the user closes the library's window; what the library saw.
GLOWTILE_EXPORT void GLOWTILE_CALL CloseOwnWindow() {
    windowOpen = false;
}
GLOWTILE_EXPORT int GLOWTILE_CALL NestedCalls() {
    return nestedCalls;
}
GLOWTILE_EXPORT const char *GLOWTILE_CALL Calls() {
    return calls.c_str();
}

} // extern "C"
