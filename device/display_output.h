// SPDX-License-Identifier: MIT
// Mirrors the LED picture onto the display device: the Output / GLOWtile menu item's state and
// the two requests sent per picture.
#pragma once

#include "device/device_link.h"

#include <cstdint>

// States: Off (mark cleared, no handle), On (mark shown, open handle) and On with a failed open
// (mark shown, no handle: nothing is sent, and the next toggle just clears the mark).
// Failures are never reported: a missing device simply shows nothing.
class DisplayOutput {
  public:
    // The link must outlive the output.
    explicit DisplayOutput(DeviceLink &link) : link_(link) {}
    // Closes the handle if it is still open.
    ~DisplayOutput() { shutdown(); }
    DisplayOutput(const DisplayOutput &) = delete;
    DisplayOutput &operator=(const DisplayOutput &) = delete;

    DeviceHandle handle() const { return handle_; }
    // The menu item's check mark.
    bool checked() const { return checked_; }

    // Forgets the handle without closing anything; the mark stays as it is.
    void resetHandle() { handle_ = kInvalidDeviceHandle; }
    // The menu click: closes an open handle, flips the mark, and opens the device when the mark
    // is now shown. A failed open leaves the handle invalid.
    void toggle();
    // Sends one picture of kPictureSize bytes as a frame and its end-of-frame; does nothing
    // without an open handle. Request failures are ignored.
    void send(const std::uint8_t *pixels);
    // Closes an open handle; the mark stays as it is.
    void shutdown();

  private:
    DeviceLink &link_;
    DeviceHandle handle_ = kInvalidDeviceHandle;
    bool checked_ = false;
};
