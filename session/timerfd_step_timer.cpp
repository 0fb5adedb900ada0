// SPDX-License-Identifier: MIT
// The step timer on a Linux timerfd.
#include "session/timerfd_step_timer.h"

#include <QSocketNotifier>

#include <cstdint>

#include <sys/timerfd.h>
#include <unistd.h>

TimerFdStepTimer::TimerFdStepTimer()
    : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
    if (fd_ < 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { expired(); });
}

TimerFdStepTimer::~TimerFdStepTimer() {
    notifier_.reset();
    if (fd_ >= 0)
        close(fd_);
}

void TimerFdStepTimer::arm(int intervalMs) {
    if (fd_ < 0)
        return;
    // Repeating at the interval, as a timer does until it is restarted; zero disarms.
    const timespec every{intervalMs / 1000, long(intervalMs % 1000) * 1000000L};
    const itimerspec spec{every, every};
    timerfd_settime(fd_, 0, &spec, nullptr);
}

void TimerFdStepTimer::start(int intervalMs) {
    // A timer of 0 ms would never be armed; the session never asks for less than 10.
    interval_ = intervalMs;
    active_ = true;
    arm(intervalMs > 0 ? intervalMs : 1);
}

void TimerFdStepTimer::stop() {
    active_ = false;
    arm(0);
}

void TimerFdStepTimer::expired() {
    // Setting the timer anew forgets expiries not read yet, so a stop or restart between the
    // expiry and this notification leaves nothing to read and no tick.
    std::uint64_t expiries = 0;
    if (read(fd_, &expiries, sizeof expiries) != sizeof expiries || !active_)
        return;
    if (handler_)
        handler_();
}
