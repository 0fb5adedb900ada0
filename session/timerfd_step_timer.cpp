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
    interval_ = intervalMs;
    active_ = true;
    if (intervalMs > 0) {
        arm(intervalMs);
    } else if (fd_ >= 0) {
        // No wait (fast forward as fast as it goes): a zero would disarm, so the timer expires
        // a microsecond from now and every microsecond after, as soon as the event loop looks.
        const timespec soon{0, 1000};
        const itimerspec spec{soon, soon};
        timerfd_settime(fd_, 0, &spec, nullptr);
    }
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
