// SPDX-License-Identifier: MIT
// Virtual game controllers through SDL's virtual joysticks.
#include "tests/support/virtual_pad.h"

#include <cstdio>
#include <cstdlib>

namespace {
// Plugs a software game controller into SDL for as long as a VirtualPad lives, so that tests can
// press buttons and move axes without hardware. Each pad reports these two ids, and
// useOnlyVirtualPads() names the same pair as the only one SDL's controller layer should accept,
// so the two places must agree. The constructor attaches and opens the device or aborts; unplug()
// takes it away again.
constexpr Uint16 kVendor = 0x1209;
constexpr Uint16 kProduct = 0x6e71;
} // namespace

void VirtualPad::useOnlyVirtualPads() {
    char except[32];
    // Gives "0x1209/0x6e71", 13 characters, which fits the buffer with its final zero.
    std::snprintf(except, sizeof except, "0x%04x/0x%04x", kVendor, kProduct);
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_IGNORE_DEVICES_EXCEPT, except);
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
}

VirtualPad::VirtualPad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = kVendor;
    desc.product_id = kProduct;
    // Every button and axis present, so joystick button i is controller button i.
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    // One bit per axis: with SDL's six axes this is 0x3f.
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "Virtual pad";
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    if (device < 0) {
        std::fprintf(stderr, "cannot attach a virtual pad: %s\n", SDL_GetError());
        std::abort();
    }
    joystick_ = SDL_JoystickOpen(device);
    if (!joystick_) {
        std::fprintf(stderr, "cannot open a virtual pad: %s\n", SDL_GetError());
        std::abort();
    }
    instance_ = SDL_JoystickInstanceID(joystick_);
}

VirtualPad::~VirtualPad() {
    unplug();
}

// SDL stores the new state and applies it at its next joystick update, not at once.
void VirtualPad::setButton(SDL_GameControllerButton button, bool down) {
    SDL_JoystickSetVirtualButton(joystick_, button, down ? SDL_PRESSED : SDL_RELEASED);
}

void VirtualPad::setAxis(SDL_GameControllerAxis axis, Sint16 value) {
    SDL_JoystickSetVirtualAxis(joystick_, axis, value);
}

// Clearing joystick_ at the end makes a second call do nothing, so a test may unplug early and the
// destructor can still call this.
void VirtualPad::unplug() {
    if (!joystick_)
        return;
    // Device numbers shift as pads come and go; the instance id does not.
    for (int device = 0; device < SDL_NumJoysticks(); ++device) {
        if (SDL_JoystickGetDeviceInstanceID(device) == instance_) {
            SDL_JoystickDetachVirtual(device);
            break;
        }
    }
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
}
