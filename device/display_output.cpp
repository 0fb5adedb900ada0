// SPDX-License-Identifier: MIT
// The display output's menu state, its hand-over of pictures and the worker that talks to the
// device.
#include "device/display_output.h"

#include <array>
#include <cstddef>

namespace {

constexpr std::array<const char *, 3> kStateNames{"off", "sending", "waiting for the device"};

} // namespace

const char *outputStateName(OutputState state) {
    return kStateNames[static_cast<std::size_t>(state)];
}

DisplayOutput::DisplayOutput(DeviceLink &link, std::chrono::milliseconds retryInterval)
    : link_(link), retryInterval_(retryInterval) {}

DisplayOutput::~DisplayOutput() {
    shutdown();
}

OutputState DisplayOutput::state() const {
    const std::lock_guard lock(mutex_);
    if (!wanted_) {
        return OutputState::Off;
    }
    return accepting_ ? OutputState::Sending : OutputState::WaitingForDevice;
}

std::string DisplayOutput::stateText() const {
    const OutputState now = state();
    std::string text = outputStateName(now);
    const std::lock_guard lock(mutex_);
    if (now == OutputState::WaitingForDevice && !waitReason_.empty()) {
        text += ": " + waitReason_;
    }
    return text;
}

void DisplayOutput::toggle() {
    checked_ = !checked_;
    std::unique_lock lock(mutex_);
    wanted_ = checked_;
    waitReason_.clear();
    // Whatever was waiting belongs to the old state: the device gets nothing until the next
    // new picture.
    accepting_ = false;
    dropPending();
    if (checked_) {
        ++generation_;
    }
    if (checked_ && !worker_.joinable()) {
        stopping_ = false;
        running_ = true;
        worker_ = std::thread(&DisplayOutput::run, this);
    }
    lock.unlock();
    wake_.notify_one();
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
        const std::lock_guard lock(mutex_);
        if (!accepting_) {
            return;
        }
        if (pending_) {
            skipped_.fetch_add(1);
        }
        pending_ = frame;
    }
    wake_.notify_one();
}

void DisplayOutput::shutdown() {
    std::unique_lock lock(mutex_);
    wanted_ = false;
    accepting_ = false;
    dropPending();
    stopping_ = true;
    lock.unlock();
    wake_.notify_one();
    // Bounded: the worker only ever waits on the link, whose calls all time out.
    if (worker_.joinable()) {
        worker_.join();
    }
}

void DisplayOutput::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (device_ != kInvalidDeviceHandle && (!wanted_ || openGeneration_ != generation_)) {
            closeDevice(lock);
        } else if (wanted_ && device_ == kInvalidDeviceHandle) {
            const std::uint64_t generation = generation_;
            // A new switch-on tries at once; a failed try waits for its interval.
            if (triedGeneration_ != generation || Clock::now() >= nextTry_) {
                openDevice(lock);
            } else {
                park();
                wake_.wait_until(lock, nextTry_, [&] {
                    return stopping_ || !wanted_ || generation_ != generation;
                });
                parked_ = false;
            }
        } else if (device_ != kInvalidDeviceHandle && pending_) {
            sendPending(lock);
        } else {
            park();
            wake_.wait(lock, [&] { return workDue(); });
            parked_ = false;
        }
    }
    if (device_ != kInvalidDeviceHandle) {
        closeDevice(lock);
    }
    running_ = false;
    idle_.notify_all();
}

void DisplayOutput::park() {
    parked_ = true;
    idle_.notify_all();
}

bool DisplayOutput::workDue() const {
    if (stopping_) {
        return true;
    }
    if (device_ == kInvalidDeviceHandle) {
        return wanted_ && (triedGeneration_ != generation_ || Clock::now() >= nextTry_);
    }
    return pending_ || !wanted_ || openGeneration_ != generation_;
}

void DisplayOutput::waitUntilIdle() const {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return !running_ || (parked_ && !workDue()); });
}

void DisplayOutput::openDevice(std::unique_lock<std::mutex> &lock) {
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

void DisplayOutput::sendPending(std::unique_lock<std::mutex> &lock) {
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

void DisplayOutput::closeDevice(std::unique_lock<std::mutex> &lock) {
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
