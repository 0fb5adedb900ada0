// SPDX-License-Identifier: MIT
// Up to two game controllers as the device's two SNES pads, through SDL's game-controller
// interface: slots, hot-plug, and button events on every change.
#pragma once

#include "frontend/gamepad/pad_input_state.h"

#include <array>
#include <cstdint>
#include <functional>

class GamePads {
  public:
    // One target of the controller playing device pad 0 or 1 went down or up: a pad button by
    // its pad index k (0 B, 1 Y, 2 Select, 3 Start, 4 Up, 5 Down, 6 Left, 7 Right, 8 A, 9 X,
    // 10 L, 11 R), or from buttonTarget(0) on one of the device's buttons.
    using ButtonHandler = std::function<void(int devicePad, int target, bool down)>;
    // A controller took device pad 0 or 1 (connected) or left it (after its releases).
    using ConnectionHandler = std::function<void(int devicePad, bool connected)>;
    // A controller button (by SDL's number) went down on any controller. A handler that returns
    // true takes the press: it presses nothing in the game (the Keys dialog assigns it).
    using PressHandler = std::function<bool(int controllerButton)>;

    static constexpr int kSlots = 2;

    GamePads() = default;
    GamePads(const GamePads &) = delete;
    GamePads &operator=(const GamePads &) = delete;
    // Closes the controllers and SDL without reporting anything.
    ~GamePads();

    // The handlers run inside start(), poll() and stop(); they must not stop or destroy this.
    void setButtonHandler(ButtonHandler handler) { onButton_ = std::move(handler); }
    void setConnectionHandler(ConnectionHandler handler) { onConnection_ = std::move(handler); }
    void setPressHandler(PressHandler handler) { onPress_ = std::move(handler); }

    // Which controller buttons press which pad buttons, slot by slot. Buttons held now are
    // reported again under the new map.
    void setButtonMaps(const PadButtonMaps &maps);
    const PadButtonMaps &buttonMaps() const { return maps_; }

    // Starts SDL's game-controller subsystem (no video) and takes the controllers already
    // plugged in. False when SDL is missing or fails; the program then runs without pads.
    bool start();
    // Reports every pad button still held as released, then closes the controllers and SDL.
    void stop();
    bool running() const { return running_; }

    // Takes SDL's pending events: plugs, unplugs, button and stick changes. Call it often from
    // the GUI thread (every few milliseconds) while running.
    void poll();

    // Whether a controller plays device pad 0 or 1.
    bool connected(int devicePad) const { return slots_[devicePad].instance >= 0; }

  private:
    struct Slot {
        int instance = -1; // SDL's joystick instance id, -1 for a free slot
        PadInputState input;
        std::uint32_t reported = 0; // what the handler has been told is held
        std::uint32_t down = 0;     // controller buttons held, bit n for SDL's button n
        std::uint32_t taken = 0;    // those of them that the press handler took
    };

    int slotOf(int instance) const;
    bool takenByHandler(int slot, int button, bool down);
    void fillFreeSlots();
    void release(int slot);
    void close(int slot);
    void report(int slot);

    std::array<Slot, kSlots> slots_{};
    ButtonHandler onButton_;
    ConnectionHandler onConnection_;
    PressHandler onPress_;
    PadButtonMaps maps_ = defaultPadButtonMaps();
    bool running_ = false;
};
