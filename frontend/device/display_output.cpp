// SPDX-License-Identifier: MIT
// The display output's menu state, its hand-over of pictures and the worker that talks to the
// device.
#include "frontend/device/display_output.h"

#include <array>
#include <cstddef>

namespace {

constexpr std::array<const char *, 3> kStateNames{"off", "sending", "waiting for the device"};

} // namespace

const char *outputStateName(OutputState state) {
    return kStateNames[static_cast<std::size_t>(state)];
}

DisplayOutput::DisplayOutput(DeviceLink &link, std::chrono::milliseconds retryInterval)
    : link_(link), retryInterval_(retryInterval),
      worker_([this] { return workDue(); }, [this](Worker::Lock &lock) { return turn(lock); }) {}

DisplayOutput::~DisplayOutput() {
    shutdown();
}

OutputState DisplayOutput::state() const {
    const Worker::Lock lock = worker_.lock();
    if (!wanted_) {
        return OutputState::Off;
    }
    return accepting_ ? OutputState::Sending : OutputState::WaitingForDevice;
}

std::string DisplayOutput::stateText() const {
    const OutputState now = state();
    std::string text = outputStateName(now);
    const Worker::Lock lock = worker_.lock();
    if (now == OutputState::WaitingForDevice && !waitReason_.empty()) {
        text += ": " + waitReason_;
    }
    return text;
}

void DisplayOutput::toggle() {
    checked_ = !checked_;
    Worker::Lock lock = worker_.lock();
    wanted_ = checked_;
    waitReason_.clear();
    // Whatever was waiting belongs to the old state: the device gets nothing until the next
    // new picture.
    accepting_ = false;
    dropPending();
    if (checked_) {
        ++generation_;
        worker_.start(lock);
    }
    lock.unlock();
    worker_.wake();
}

void DisplayOutput::send(const std::uint8_t *pixels) {
    if (!checked_) {
        return;
    }
    if (!accepting_.load(std::memory_order_relaxed)) {
        return;
    }
    const Frame frame = packFrame(pixels);
    {
        const Worker::Lock lock = worker_.lock();
        if (!accepting_) {
            return;
        }
        if (pending_) {
            skipped_.fetch_add(1);
        }
        pending_ = frame;
    }
    worker_.wake();
}

void DisplayOutput::shutdown() {
    {
        const Worker::Lock lock = worker_.lock();
        wanted_ = false;
        accepting_ = false;
        dropPending();
    }
    // The worker closes an open device, its last work, and ends. Bounded: it only ever waits
    // on the link, whose calls all time out.
    worker_.stop();
}

Worker::Next DisplayOutput::turn(Worker::Lock &lock) {
    if (device_ != kInvalidDeviceHandle && (!wanted_ || openGeneration_ != generation_)) {
        closeDevice(lock);
        return Worker::Next::again();
    }
    if (wanted_ && device_ == kInvalidDeviceHandle) {
        // A new switch-on tries at once; a failed try waits for its interval.
        if (triedGeneration_ != generation_ || Clock::now() >= nextTry_) {
            openDevice(lock);
            return Worker::Next::again();
        }
        return Worker::Next::sleepUntil(nextTry_);
    }
    if (device_ != kInvalidDeviceHandle && pending_) {
        sendPending(lock);
        return Worker::Next::again();
    }
    return Worker::Next::sleep();
}

bool DisplayOutput::workDue() const {
    if (device_ == kInvalidDeviceHandle) {
        return wanted_ && (triedGeneration_ != generation_ || Clock::now() >= nextTry_);
    }
    return pending_ || !wanted_ || openGeneration_ != generation_;
}

void DisplayOutput::waitUntilIdle() const {
    worker_.waitUntilIdle();
}

void DisplayOutput::openDevice(Worker::Lock &lock) {
    const std::uint64_t generation = generation_;
    triedGeneration_ = generation;
    lock.unlock();
    const DeviceHandle device = link_.createFile(kDevicePath);
    const std::string why = device == kInvalidDeviceHandle ? link_.lastError() : std::string();
    lock.lock();
    nextTry_ = Clock::now() + retryInterval_;
    if (device == kInvalidDeviceHandle) {
        if (wanted_ && generation == generation_) {
            waitReason_ = why.empty() ? "the device could not be opened" : why;
        }
        return;
    }
    device_ = device;
    openGeneration_ = generation;
    handle_ = device;
    waitReason_.clear();
    // Switched off or on again meanwhile: the next turn of the worker closes it.
    accepting_ = wanted_ && generation == generation_;
}

void DisplayOutput::sendPending(Worker::Lock &lock) {
    const Frame frame = *pending_;
    pending_.reset();
    lock.unlock();
    // The end-of-frame request only follows a frame the device took.
    const bool sent =
        link_.deviceIoControl(device_, kFrameRequest, frame.data(), frame.size(), nullptr, 0) &&
        link_.deviceIoControl(device_, kEndOfFrameRequest, nullptr, 0, nullptr, 0);
    const std::string why = sent ? std::string() : link_.lastError();
    lock.lock();
    if (sent) {
        sent_.fetch_add(1);
        return;
    }
    skipped_.fetch_add(1);
    // A link that failed once cannot be trusted again: a late reply would be taken for the
    // next request's. It is closed and, after the interval, opened afresh.
    closeDevice(lock);
    nextTry_ = Clock::now() + retryInterval_;
    if (wanted_) {
        waitReason_ = why.empty() ? "the device stopped taking frames" : why;
    }
}

void DisplayOutput::closeDevice(Worker::Lock &lock) {
    accepting_ = false;
    dropPending();
    const DeviceHandle device = device_;
    device_ = kInvalidDeviceHandle;
    handle_ = kInvalidDeviceHandle;
    lock.unlock();
    link_.closeHandle(device);
    lock.lock();
}

void DisplayOutput::dropPending() {
    if (pending_) {
        skipped_.fetch_add(1);
        pending_.reset();
    }
}
