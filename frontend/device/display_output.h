// SPDX-License-Identifier: MIT
// Mirrors the LED picture onto the display device: the Output / GLOWtile menu item's state, and
// the worker thread that owns the device link, so that a slow, stalled or vanished device never
// holds up the game.
#pragma once

#include "base/worker.h"
#include "frontend/device/device_link.h"
#include "frontend/device/frame.h"
#include "frontend/picture/picture_output.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// What the output is doing, for the Output menu. Off: the mark is cleared (or the run has
// ended). Sending: the device is open and gets every new picture it can take. Waiting for the
// device: the mark is shown but no device is open, because the open failed or the link broke;
// it is tried again about once a second.
enum class OutputState { Off, Sending, WaitingForDevice };

// "off", "sending", "waiting for the device".
const char *outputStateName(OutputState state);

// The check mark follows the clicks alone: after a failed open it stays shown while nothing is
// open. Opens, requests and closes run on a worker thread; the caller's thread only packs a
// frame and hands it over. The worker sends each frame it takes as a frame request followed by
// an end-of-frame request; a picture that comes while the previous one still waits to be sent
// replaces it, so a device that falls behind always gets the newest picture next. A failed
// request closes the link, which is then reopened about once a second while the mark is shown.
//
// toggle(), send(), shutdown() and checked() belong to one thread, the GUI's; the state, the
// counts and handle() may be read from any.
class DisplayOutput final : public PictureOutput {
  public:
    static constexpr std::chrono::milliseconds kRetryInterval{1000};

    // The link must outlive the output. retryInterval: the pause between two tries to open.
    explicit DisplayOutput(DeviceLink &link,
                           std::chrono::milliseconds retryInterval = kRetryInterval);
    // As shutdown().
    ~DisplayOutput() override;
    DisplayOutput(const DisplayOutput &) = delete;
    DisplayOutput &operator=(const DisplayOutput &) = delete;

    // The menu item's check mark.
    bool checked() const { return checked_; }
    // The open device's handle as the worker last left it, kInvalidDeviceHandle when none is.
    DeviceHandle handle() const { return handle_.load(); }
    OutputState state() const;
    // The state's name; while waiting, followed by ": " and why the device is not open, when
    // the link said.
    std::string stateText() const;
    // Pictures handed over while the device was open that never reached it: replaced by a
    // newer one before the device could take them, or dropped when the link broke or closed.
    std::uint64_t skippedPictures() const { return skipped_.load(); }
    // Pictures the device took: both requests succeeded.
    std::uint64_t sentPictures() const { return sent_.load(); }

    // The menu click: flips the mark. Switching off closes the device once a picture being
    // sent is finished; switching on opens it. Neither waits for the device.
    void toggle();
    // One picture of kLedCount bytes: packed and handed to the worker while the device is
    // open, dropped otherwise. Never waits for the device.
    void send(const std::uint8_t *pixels);
    // The end of the run: finishes a picture being sent, closes the device and stops the
    // worker, all before it returns. That takes at most two request timeouts (one picture), or
    // one open timeout. The mark stays as it is.
    void shutdown();

    void showPicture(const Picture &picture, std::chrono::milliseconds) override {
        send(picture.data());
    }
    void close() override { shutdown(); }

    // Returns once the worker has nothing left to do now: every picture handed over is sent or
    // dropped, every open or close asked for is made; a retry that is not yet due does not
    // count. For tests that put the device's calls in order with their own.
    void waitUntilIdle() const;

  private:
    using Clock = std::chrono::steady_clock;

    // Under the worker's lock: whether the worker has something to do now, and one turn of it.
    bool workDue() const;
    Worker::Next turn(Worker::Lock &lock);
    // These make link calls with the lock released; only the worker calls them.
    void openDevice(Worker::Lock &lock);
    void sendPending(Worker::Lock &lock);
    void closeDevice(Worker::Lock &lock);
    void dropPending();

    DeviceLink &link_;
    const std::chrono::milliseconds retryInterval_;
    bool checked_ = false;

    // Shared with the worker, under its lock.
    bool wanted_ = false;
    // Counts the switch-ons; a device opened for an earlier one is closed again.
    std::uint64_t generation_ = 0;
    std::optional<Frame> pending_;
    std::string waitReason_;
    // Written under the lock, read without it by send().
    std::atomic<bool> accepting_{false};

    // The worker's own, written under the lock.
    DeviceHandle device_ = kInvalidDeviceHandle;
    std::uint64_t openGeneration_ = 0;
    std::uint64_t triedGeneration_ = 0;
    Clock::time_point nextTry_{};

    std::atomic<DeviceHandle> handle_{kInvalidDeviceHandle};
    std::atomic<std::uint64_t> skipped_{0};
    std::atomic<std::uint64_t> sent_{0};

    // Last, so that its thread has ended before the state it works on goes.
    Worker worker_;
};
