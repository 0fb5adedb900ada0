// SPDX-License-Identifier: MIT
// Game pads through SDL's game-controller interface.
#include "frontend/gamepad/game_pads.h"

#include "frontend/gamepad/pad_mapping.h"

#include <SDL.h>

// The mapping tables number buttons and axes as SDL does.
static_assert(SDL_CONTROLLER_BUTTON_A == static_cast<int>(ControllerButton::South));
static_assert(SDL_CONTROLLER_BUTTON_B == static_cast<int>(ControllerButton::East));
static_assert(SDL_CONTROLLER_BUTTON_X == static_cast<int>(ControllerButton::West));
static_assert(SDL_CONTROLLER_BUTTON_Y == static_cast<int>(ControllerButton::North));
static_assert(SDL_CONTROLLER_BUTTON_BACK == static_cast<int>(ControllerButton::Back));
static_assert(SDL_CONTROLLER_BUTTON_GUIDE == static_cast<int>(ControllerButton::Guide));
static_assert(SDL_CONTROLLER_BUTTON_START == static_cast<int>(ControllerButton::Start));
static_assert(SDL_CONTROLLER_BUTTON_LEFTSTICK == static_cast<int>(ControllerButton::LeftStick));
static_assert(SDL_CONTROLLER_BUTTON_RIGHTSTICK == static_cast<int>(ControllerButton::RightStick));
static_assert(SDL_CONTROLLER_BUTTON_LEFTSHOULDER ==
              static_cast<int>(ControllerButton::LeftShoulder));
static_assert(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER ==
              static_cast<int>(ControllerButton::RightShoulder));
static_assert(SDL_CONTROLLER_BUTTON_DPAD_UP == static_cast<int>(ControllerButton::DpadUp));
static_assert(SDL_CONTROLLER_BUTTON_DPAD_DOWN == static_cast<int>(ControllerButton::DpadDown));
static_assert(SDL_CONTROLLER_BUTTON_DPAD_LEFT == static_cast<int>(ControllerButton::DpadLeft));
static_assert(SDL_CONTROLLER_BUTTON_DPAD_RIGHT == static_cast<int>(ControllerButton::DpadRight));
static_assert(SDL_CONTROLLER_AXIS_LEFTX == static_cast<int>(ControllerAxis::LeftX));
static_assert(SDL_CONTROLLER_AXIS_LEFTY == static_cast<int>(ControllerAxis::LeftY));

GamePads::~GamePads() {
    if (!running_)
        return;
    // Nobody may be left to listen now, so the controllers go without a word.
    for (Slot &slot : slots_) {
        if (slot.instance >= 0)
            SDL_GameControllerClose(SDL_GameControllerFromInstanceID(slot.instance));
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool GamePads::start() {
    if (running_)
        return true;
    // Ctrl-C and termination signals stay the program's own, not SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL has no window here and so no focus of its own to wait for.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return false;
    running_ = true;
    fillFreeSlots();
    return true;
}

void GamePads::stop() {
    if (!running_)
        return;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (slots_[slot].instance >= 0) {
            release(slot);
            close(slot);
        }
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    running_ = false;
}

void GamePads::poll() {
    SDL_Event event;
    while (running_ && SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            fillFreeSlots();
            break;
        case SDL_JOYDEVICEREMOVED:
        case SDL_CONTROLLERDEVICEREMOVED: {
            const int instance =
                event.type == SDL_JOYDEVICEREMOVED ? event.jdevice.which : event.cdevice.which;
            const int slot = slotOf(instance);
            if (slot >= 0) {
                release(slot);
                close(slot);
                fillFreeSlots();
            }
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const int slot = slotOf(event.cbutton.which);
            if (slot >= 0 &&
                takenByHandler(slot, event.cbutton.button, event.cbutton.state == SDL_PRESSED))
                break;
            if (slot >= 0) {
                slots_[slot].input.setButton(event.cbutton.button,
                                             event.cbutton.state == SDL_PRESSED);
                report(slot);
            }
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const int slot = slotOf(event.caxis.which);
            if (slot >= 0) {
                slots_[slot].input.setAxis(event.caxis.axis, event.caxis.value);
                report(slot);
            }
            break;
        }
        default:
            break;
        }
    }
}

int GamePads::slotOf(int instance) const {
    for (int slot = 0; slot < kSlots; ++slot) {
        if (slots_[slot].instance == instance)
            return slot;
    }
    return -1;
}

// Free slots go to controllers in SDL's device order, which is the order they were plugged in,
// so a controller that had to wait is the next to play. Slots never move: when the first pad's
// controller goes, the second keeps playing the second pad.
void GamePads::fillFreeSlots() {
    for (int device = 0; device < SDL_NumJoysticks(); ++device) {
        const int slot = slotOf(-1);
        if (slot < 0)
            return;
        if (!SDL_IsGameController(device))
            continue;
        const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(device);
        if (instance < 0 || slotOf(instance) >= 0)
            continue;
        SDL_GameController *controller = SDL_GameControllerOpen(device);
        if (!controller)
            continue;
        slots_[slot] = Slot{instance, {}, 0};
        slots_[slot].input.setMap(maps_[std::size_t(slot)]);
        // Lights the player number on controllers that show one.
        SDL_GameControllerSetPlayerIndex(controller, slot);
        if (onConnection_)
            onConnection_(slot, true);
        // A button held while the controller is plugged in counts at once; the events that SDL
        // may still send for it change nothing.
        PadInputState &input = slots_[slot].input;
        for (const ButtonMapping &row : kButtonMap) {
            const auto button = static_cast<SDL_GameControllerButton>(row.controller);
            input.setButton(button, SDL_GameControllerGetButton(controller, button) != 0);
        }
        for (const StickAxisMapping &row : kStickMap) {
            const auto axis = static_cast<SDL_GameControllerAxis>(row.axis);
            input.setAxis(axis, SDL_GameControllerGetAxis(controller, axis));
        }
        report(slot);
    }
}

// SDL may repeat a held button's down event: only the first one is a press. A taken button
// stays out of the game until it is released.
bool GamePads::takenByHandler(int slot, int button, bool down) {
    if (button < 0 || button >= 32)
        return false;
    Slot &state = slots_[slot];
    const std::uint32_t bit = 1u << button;
    const bool wasDown = (state.down & bit) != 0;
    const bool wasTaken = (state.taken & bit) != 0;
    state.down = down ? state.down | bit : state.down & ~bit;
    if (!down) {
        state.taken &= ~bit;
        return wasTaken;
    }
    if (wasDown)
        return wasTaken;
    if (onPress_ && onPress_(button)) {
        state.taken |= bit;
        return true;
    }
    return false;
}

void GamePads::setButtonMaps(const PadButtonMaps &maps) {
    maps_ = maps;
    for (int slot = 0; slot < kSlots; ++slot) {
        slots_[slot].input.setMap(maps_[std::size_t(slot)]);
        if (slots_[slot].instance >= 0)
            report(slot);
    }
}

void GamePads::release(int slot) {
    slots_[slot].input = PadInputState{};
    slots_[slot].input.setMap(maps_[std::size_t(slot)]);
    report(slot);
}

void GamePads::close(int slot) {
    SDL_GameControllerClose(SDL_GameControllerFromInstanceID(slots_[slot].instance));
    slots_[slot] = Slot{};
    if (onConnection_)
        onConnection_(slot, false);
}

void GamePads::report(int slot) {
    Slot &state = slots_[slot];
    const std::uint32_t held = state.input.held();
    const std::uint32_t before = state.reported;
    state.reported = held;
    if (onButton_)
        forEachChange(before, held,
                      [&](int padButton, bool down) { onButton_(slot, padButton, down); });
}
